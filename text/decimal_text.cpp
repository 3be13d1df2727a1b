/*
 * Lays out significant digits as decimal text. Trailing zeros are dropped first, then the exponent
 * and the count of digits left choose between four layouts: with E, below one, whole, or split by
 * a point.
 */
#include "text/decimal_text.h"

namespace tb::text {

namespace {

// Exponents of ten between which a value is written without an exponent.
constexpr int LowestPlainExponent = -7;
constexpr int HighestPlainExponent = 20;

}  // namespace

void AppendDecimal(std::string& text, bool negative, std::string_view digits, int exponent) {
    while (digits.size() > 1 && digits.back() == '0') digits.remove_suffix(1);
    // Counted after the trim: "237210" with exponent 3 leaves five digits and gives "2372.1".
    const int count = static_cast<int>(digits.size());
    if (negative) text += '-';
    if (exponent < LowestPlainExponent || exponent > HighestPlainExponent) {
        text += digits[0];
        if (count > 1) {
            text += '.';
            text += digits.substr(1);
        }
        text += 'E';
        text += std::to_string(exponent);
    } else if (exponent < 0) {
        text += "0.";
        // Exponent -3 puts two zeros before the digits: "5" becomes "0.005".
        text.append(static_cast<std::size_t>(-exponent - 1), '0');
        text += digits;
    } else if (exponent + 1 >= count) {
        text += digits;
        text.append(static_cast<std::size_t>(exponent + 1 - count), '0');
    } else {
        text += digits.substr(0, static_cast<std::size_t>(exponent + 1));
        text += '.';
        text += digits.substr(static_cast<std::size_t>(exponent + 1));
    }
}

}  // namespace tb::text
