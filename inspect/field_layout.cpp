/*
 * Builds the field lists that drive the decoding of records and checks that a layout's fields
 * cover its record exactly. Element names are made once here, so that decoding a record only has
 * to refer to them.
 */
#include "inspect/field_layout.h"

namespace tb::inspect {

bool FieldsTileRecord(const RecordLayout& layout) {
    uint32_t next = 0;
    for (const FieldSpec& field : layout.Fields) {
        if (field.Offset != next || field.Width == 0) return false;
        // Taken in 32 bits: 2 elements of 40000 bytes give 80000, which no 16-bit Offset or Size
        // can equal, where 16 bits would wrap to 14464.
        next += uint32_t{field.Width} * field.Count;
    }
    return next == layout.Size;
}

FieldSpec MakeFieldSpec(std::string_view name, std::size_t offset, uint16_t width, FieldKind kind,
                        uint16_t count) {
    FieldSpec field{name, static_cast<uint16_t>(offset), width, kind, count, {}};
    for (uint16_t e = 1; e <= count; ++e) {
        field.Names.push_back(count == 1 ? std::string(name)
                                         : std::string(name) + "[" + std::to_string(e) + "]");
    }
    return field;
}

RecordLayout UnusedRecordLayout(std::string_view name, uint16_t size) {
    return {name, size, {MakeFieldSpec("Bytes", 0, size, FieldKind::Bytes, 1)}};
}

}  // namespace tb::inspect
