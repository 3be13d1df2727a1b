// A record layout as the inspector reads it: the fields of a record struct
// with their names, offsets, widths and kinds, taken from the struct itself
// so that the layout is written once. TB_FIELD(Record, Member) describes
// one member; its kind follows from the member's type.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "convert/old_amount.h"
#include "core/counted_string.h"
#include "core/date5.h"
#include "core/little_endian.h"
#include "core/real6.h"
#include "layouts/config_record.h"

namespace tb::inspect {

enum class FieldKind : uint8_t {
    Byte,       // an unsigned byte
    Word,       // unsigned 16-bit
    Integer16,  // signed 16-bit
    Date,       // Date5
    Real6Value,
    OldAmountValue,
    Text,    // a CountedString: a length byte, then Width - 1 characters
    Bytes,   // bytes without a meaning of their own, shown in hex
    Corner,  // a window corner: column byte, row byte
};

// Count > 1: Count elements of Width bytes each, one after the other,
// named Name[1] to Name[Count].
struct FieldSpec {
    std::string_view Name;
    uint16_t Offset = 0;
    uint16_t Width = 0;
    FieldKind Kind = FieldKind::Bytes;
    uint16_t Count = 1;
    std::vector<std::string> Names;  // of each element: Name, or Name[1] to Name[Count]
};

FieldSpec MakeFieldSpec(std::string_view name, std::size_t offset, uint16_t width, FieldKind kind,
                        uint16_t count);

struct RecordLayout {
    std::string_view Name;
    uint16_t Size = 0;
    std::vector<FieldSpec> Fields;
};

// True when the fields follow each other without gap or overlap from
// offset 0 to the record's end.
bool FieldsTileRecord(const RecordLayout& layout);

// A record whose bytes have no fields: one Bytes field over all of them.
RecordLayout UnusedRecordLayout(std::string_view name, uint16_t size);

template <typename T>
constexpr bool IsCountedString = false;
template <std::size_t N>
constexpr bool IsCountedString<CountedString<N>> = true;

template <typename T>
constexpr FieldKind KindOf() {
    if constexpr (std::is_same_v<T, uint8_t>) {
        return FieldKind::Byte;
    } else if constexpr (std::is_same_v<T, LeU16>) {
        return FieldKind::Word;
    } else if constexpr (std::is_same_v<T, LeI16>) {
        return FieldKind::Integer16;
    } else if constexpr (std::is_same_v<T, Date5>) {
        return FieldKind::Date;
    } else if constexpr (std::is_same_v<T, Real6>) {
        return FieldKind::Real6Value;
    } else if constexpr (std::is_same_v<T, OldAmount>) {
        return FieldKind::OldAmountValue;
    } else if constexpr (std::is_same_v<T, WindowCorner>) {
        return FieldKind::Corner;
    } else {
        static_assert(IsCountedString<T>, "a field type without a kind");
        return FieldKind::Text;
    }
}

template <typename T>
struct FieldShape {
    static constexpr FieldKind Kind = KindOf<T>();
    static constexpr uint16_t Width = sizeof(T);
    static constexpr uint16_t Count = 1;
};
template <std::size_t N>
struct FieldShape<std::array<uint8_t, N>> {
    static constexpr FieldKind Kind = FieldKind::Bytes;
    static constexpr uint16_t Width = N;
    static constexpr uint16_t Count = 1;
};
template <typename E, std::size_t N>
struct FieldShape<std::array<E, N>> {
    static constexpr FieldKind Kind = KindOf<E>();
    static constexpr uint16_t Width = sizeof(E);
    static constexpr uint16_t Count = N;
};

template <typename Member>
FieldSpec MakeField(std::string_view name, std::size_t offset) {
    using Shape = FieldShape<Member>;
    return MakeFieldSpec(name, offset, Shape::Width, Shape::Kind, Shape::Count);
}

}  // namespace tb::inspect

#define TB_FIELD(Record, Member) \
    ::tb::inspect::MakeField<decltype(Record::Member)>(#Member, offsetof(Record, Member))
