// The 10-byte decimal amount of the earlier versions' files.
//
// Byte 0: bit 7 the sign (1 = negative), bits 0 to 6 the exponent E; a byte
// 0 of exactly 0 means zero whatever the digits hold. Bytes 1 to 9 hold two
// decimal digits each, the high half-byte the more significant one, byte 9
// the most significant pair. With D the 18 digits read as an integer the
// value is (-1)^sign * D * 10^(E - 81): 1.00 is 40 00 00 00 00 00 00 00 00 10.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "layouts/summary_record.h"

namespace tb {

constexpr int OldAmountSize = 10;

struct OldAmount {
    std::array<uint8_t, OldAmountSize> Bytes;
};

static_assert(sizeof(OldAmount) == OldAmountSize);
static_assert(std::is_trivially_copyable_v<OldAmount>);

// The earlier summary record: the two series of twelve monthly amounts.
constexpr int OldSummaryRecordSize = 2 * MonthCount * OldAmountSize;
using OldSummaryBytes = std::array<uint8_t, OldSummaryRecordSize>;

}  // namespace tb
