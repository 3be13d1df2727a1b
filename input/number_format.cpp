#include "input/number_format.h"

#include <string_view>

namespace tb {
namespace {

constexpr uint8_t MaxWidth = 15;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Puts the thousands separators into text, which is exactly width characters
// and ends with the units digit and then, when there are decimals, the point
// and the decimals. Positions are counted from 1, as in the field.
std::string GroupDigits(const std::string& text, uint8_t width, uint8_t decimals) {
    auto at = [&text](int position) { return text[position - 1]; };
    std::string result(width, ' ');
    auto put = [&result](int position, char c) { result[position - 1] = c; };

    // The decimals and the point, or with no decimals the units digit, keep
    // their places.
    for (int position = width - decimals; position <= width; ++position) {
        put(position, at(position));
    }
    int source = width - decimals - 1;
    int destination = source;
    while (destination >= 1) {
        for (int copied = 0; copied < 3 && destination >= 1; ++copied) {
            put(destination--, at(source--));
        }
        if (destination > 1 && IsDigit(at(source))) put(destination--, ',');
    }
    // Any digit left over, in position 1 too, did not fit.
    if (source >= 1 && IsDigit(at(source))) return std::string(OverflowText);
    return result;
}

}  // namespace

std::string IntToText(int16_t value, char fill, uint8_t width) {
    const std::string digits = std::to_string(value);
    if (fill == '\0') return digits;
    const std::size_t fieldWidth = width >= 1 && width <= MaxWidth ? width : MaxWidth;
    if (digits.size() > fieldWidth) return std::string(fieldWidth, '*');
    return std::string(fieldWidth - digits.size(), fill) + digits;
}

std::string RealToText(const Real6& value, bool commas, uint8_t width, uint8_t decimals) {
    if (width < 1 || width > MaxWidth || decimals >= width) return std::string(OverflowText);
    std::string text = Real6ToFixed(value, decimals);
    if (text.size() > width) return std::string(OverflowText);
    text.insert(0, width - text.size(), ' ');
    if (!commas) return text;
    return GroupDigits(text, width, decimals);
}

}  // namespace tb
