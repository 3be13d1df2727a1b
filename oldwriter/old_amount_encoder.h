// Exact decimal text to the earlier version's 10-byte decimal amount: sign
// and exponent in byte 0, then eighteen BCD digits, the two least
// significant in byte 1 and the two most significant in byte 9.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tb::oldwriter {

using OldAmountBytes = std::array<uint8_t, 10>;

// Accepts an optional sign, digits and at most one decimal point ("1234.56",
// "-25.5", ".5", "7."). The digits are normalised so that the most
// significant one is not 0; zero in any spelling is ten 0 bytes. Empty when
// the text is no such decimal, has more than 18 significant digits (the
// format has no room for more, and rounding would hide the fault), or lies
// outside the exponent's range (10^-63 to below 10^64).
std::optional<OldAmountBytes> EncodeOldAmount(std::string_view decimalText);

}  // namespace tb::oldwriter
