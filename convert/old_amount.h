// Conversion of the earlier versions' 10-byte decimal amount (its layout
// in layouts/old_amount_layout.h) to Real6.
#pragma once

#include <cstdint>

#include "convert/short_old_amount.h"
#include "core/real6.h"
#include "layouts/old_amount_layout.h"
#include "layouts/summary_record.h"

namespace tb {

// Never fails: half-bytes above 9 count as the digit 0, an exponent above
// 101 gives Real6Max (with the sign), a magnitude below the Real6 range
// gives 0, and a zero result is never negative.
Real6 OldAmountToReal6Full(const OldAmount& amount);

// The same: the quick conversion of the common amount in line, else the
// full one, stored straight into result (which may lie in a file's buffer:
// a Real6 built elsewhere and copied there is read back byte by byte as
// words, which stalls the processor).
inline void ConvertOldAmount(const OldAmount& amount, Real6& result) {
    if (!ShortOldAmountToReal6(amount, result)) result = OldAmountToReal6Full(amount);
}

inline Real6 OldAmountToReal6(const OldAmount& amount) {
    Real6 result;
    ConvertOldAmount(amount, result);
    return result;
}

// 10^n as the product of the table powers 10^1, 10^2, 10^4, 10^8, 10^16 and
// 10^32 chosen by bits 0 to 5 of n; bits from 6 upward add no factor.
Real6 PowerOfTen(uint16_t n);

// Converts the 24 amounts month by month: the first series from offsets 0,
// 10, ... 110, the second from 120, 130, ... 230.
void ConvertOldSummaryRecord(const OldSummaryBytes& old, SummaryRecord& converted);

}  // namespace tb
