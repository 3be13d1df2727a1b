// Decimal text of a number given by its significant digits and the
// exponent of ten of the first.
#pragma once

#include <string>
#include <string_view>

namespace tb::text {

// 17 significant digits identify every double, and so every Real6.
constexpr int MostDigits = 17;

// digits (no leading zeros) times 10^(exponent - digits + 1), as decimal
// text without trailing zeros after a point, appended to text: plain
// between 10^-7 and 10^20, with an exponent ("1.5E-9") beyond.
void AppendDecimal(std::string& text, bool negative, std::string_view digits, int exponent);

}  // namespace tb::text
