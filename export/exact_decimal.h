// Amounts as the accounting programs read them: exact decimals. A Real6 is
// written as the shortest decimal text that reads back to the same Real6,
// with two decimals wherever that text has no more than two; sums of those
// texts are worked out exactly, as the programs work them out.
#pragma once

#include <cstdint>
#include <string>

#include "core/real6.h"

namespace tb::exports {

// Coefficient times 10^-Scale; Scale may be negative for large values.
// Plain data without initial values, so that a million of them can be made
// without being written first; ExactDecimal{} is zero.
struct ExactDecimal {
    int64_t Coefficient;
    int32_t Scale;
};

ExactDecimal DecimalOfReal6(const Real6& value);
// The same by way of the shortest text alone: the plain version of
// DecimalOfReal6, which takes whole cents a quicker way.
ExactDecimal DecimalOfShortestText(const Real6& value);

// False when the exact result does not fit an ExactDecimal (magnitudes
// far apart, such as 1E38 and 0.01); result is then left as it was.
bool AddDecimals(const ExactDecimal& a, const ExactDecimal& b, ExactDecimal& result);
bool SubtractDecimals(const ExactDecimal& a, const ExactDecimal& b, ExactDecimal& result);
bool SameDecimal(const ExactDecimal& a, const ExactDecimal& b);

// Plain decimal notation, never an exponent, at least two decimals:
// "-650.00", "0.125", "100000000000000000000.00".
void AppendDecimalText(std::string& text, const ExactDecimal& value);
std::string DecimalText(const ExactDecimal& value);

}  // namespace tb::exports
