// One bill of Bills.Fil: 47 bytes, no gaps.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/counted_string.h"
#include "core/date5.h"
#include "core/real6.h"

namespace tb {

// Lays out a bill byte for byte; the numbers in the ByteNN names are offsets, so moving a field
// makes them wrong.
struct BillRecord {
    CountedString<20> Description;
    uint8_t Byte21;
    uint8_t Byte22;
    Date5 DueDate;
    Date5 PayByDate;
    Real6 AmountDue;
    Real6 Balance;
    uint8_t Byte45;
    uint8_t Byte46;
};

constexpr int BillRecordSize = 47;
// 21 + 1 + 1 + 5 + 5 + 6 + 6 + 1 + 1 = 47.
static_assert(sizeof(BillRecord) == BillRecordSize);
static_assert(std::is_trivially_copyable_v<BillRecord>);

}  // namespace tb
