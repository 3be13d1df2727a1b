#include "inspect/field_layout.h"

namespace tb::inspect {

bool FieldsTileRecord(const RecordLayout& layout) {
    uint32_t next = 0;
    for (const FieldSpec& field : layout.Fields) {
        if (field.Offset != next || field.Width == 0) return false;
        next += uint32_t{field.Width} * field.Count;
    }
    return next == layout.Size;
}

RecordLayout UnusedRecordLayout(std::string_view name, uint16_t size) {
    return {name, size, {{"Bytes", 0, size, FieldKind::Bytes, 1}}};
}

}  // namespace tb::inspect
