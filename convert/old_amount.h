// The 10-byte decimal amount of the earlier versions' files and its
// conversion to Real6.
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

#include "core/real6.h"
#include "datafiles/summary_record.h"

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

// Never fails: half-bytes above 9 count as the digit 0, an exponent above
// 101 gives Real6Max (with the sign), a magnitude below the Real6 range
// gives 0, and a zero result is never negative.
Real6 OldAmountToReal6(const OldAmount& amount);

// 10^n as the product of the table powers 10^1, 10^2, 10^4, 10^8, 10^16 and
// 10^32 chosen by bits 0 to 5 of n; bits from 6 upward add no factor.
Real6 PowerOfTen(uint16_t n);

// Converts the 24 amounts month by month: the first series from offsets 0,
// 10, ... 110, the second from 120, 130, ... 230.
void ConvertOldSummaryRecord(const OldSummaryBytes& old, SummaryRecord& converted);

}  // namespace tb
