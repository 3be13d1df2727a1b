#include "inspect/field_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <optional>

#include "core/calendar.h"
#include "platform/machine/cp437.h"

namespace tb::inspect {

namespace {

constexpr int Real6Bias = 129;
constexpr int FractionBits = 39;
// Exponents of ten between which a value is written without an exponent.
constexpr int LowestPlainExponent = -7;
constexpr int HighestPlainExponent = 20;
// 17 significant digits identify every double, and so every Real6.
constexpr int MostDigits = 17;

// A Real6 has a 40-bit significand and a small exponent range, so a double
// holds its value exactly.
double Real6ToDouble(const Real6& value) {
    if (value.Bytes[0] == 0) return 0.0;
    uint64_t fraction = 0;
    for (int i = 5; i >= 1; --i) fraction = fraction << 8 | value.Bytes[i];
    fraction &= (uint64_t{1} << FractionBits) - 1;
    const double magnitude =
        std::ldexp(static_cast<double>((uint64_t{1} << FractionBits) | fraction),
                   value.Bytes[0] - Real6Bias - FractionBits);
    return (value.Bytes[5] & 0x80) != 0 ? -magnitude : magnitude;
}

// digits (no leading zeros) times 10^(exponent - digits + 1), as decimal
// text without trailing zeros after a point, appended to text.
void AppendDecimal(std::string& text, bool negative, std::string_view digits, int exponent) {
    while (digits.size() > 1 && digits.back() == '0') digits.remove_suffix(1);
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

// The magnitude of a value rounded to a number of significant digits, in
// scientific notation ("1.2345e+03").
struct Rounded {
    char Digits[24];
    std::size_t Count = 0;
    int Exponent = 0;  // of the first digit

    Rounded(double magnitude, int precision) {
        char text[40];
        const char* end = std::to_chars(text, text + sizeof text, magnitude,
                                        std::chars_format::scientific, precision - 1)
                              .ptr;
        const char* c = text;
        for (; c < end && *c != 'e'; ++c) {
            if (*c != '.') Digits[Count++] = *c;
        }
        if (c < end && *++c == '+') ++c;
        std::from_chars(c, end, Exponent);
    }

    // The value in double arithmetic: within a few units of the double's
    // last place of the decimal's own value.
    double Value() const {
        static constexpr double ExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        uint64_t digits = 0;
        for (std::size_t i = 0; i < Count; ++i)
            digits = digits * 10 + static_cast<uint64_t>(Digits[i] - '0');
        const int scale = Exponent - static_cast<int>(Count) + 1;
        const int size = static_cast<int>(std::size(ExactPowers));
        const double value = static_cast<double>(digits);
        if (scale >= 0)
            return scale < size ? value * ExactPowers[scale] : value * std::pow(10.0, scale);
        return -scale < size ? value / ExactPowers[-scale] : value * std::pow(10.0, scale);
    }

    // As decimal text, with the sign, appended to text.
    void AppendDecimalTo(std::string& text, bool negative) const {
        AppendDecimal(text, negative, std::string_view(Digits, Count), Exponent);
    }
};

void AppendPadded(std::string& text, int number, std::size_t width) {
    char digits[16];
    const std::size_t length = static_cast<std::size_t>(
        std::to_chars(digits, digits + sizeof digits, number).ptr - digits);
    if (length < width) text.append(width - length, '0');
    text.append(digits, length);
}

}  // namespace

std::string Real6Text(const Real6& value) {
    std::string text;
    AppendReal6Text(text, value);
    return text;
}

void AppendReal6Text(std::string& text, const Real6& value) {
    if (Real6IsZero(value)) {
        text += '0';
        return;
    }
    const double exact = Real6ToDouble(value);
    // A decimal reads back to value when it lies within half a unit of the
    // last place of value's 40-bit significand. The double of a candidate
    // is within far less than that of the candidate itself, so only
    // candidates near that bound need the exact reading.
    const double halfUnit = std::ldexp(1.0, value.Bytes[0] - Real6Bias - FractionBits - 1);
    const double margin = std::ldexp(halfUnit, -8);
    const bool negative = exact < 0;
    const double magnitude = std::fabs(exact);
    for (int precision = 1; precision < MostDigits; ++precision) {
        const Rounded rounded(magnitude, precision);
        const double distance = std::fabs(rounded.Value() - magnitude);
        if (distance > halfUnit + margin) continue;
        if (distance < halfUnit - margin) {
            rounded.AppendDecimalTo(text, negative);
            return;
        }
        std::string candidate;
        rounded.AppendDecimalTo(candidate, negative);
        Real6 back{};
        if (Real6FromDecimal(candidate, back) == Real6Status::Ok && back == value) {
            text += candidate;
            return;
        }
    }
    Rounded(magnitude, MostDigits).AppendDecimalTo(text, negative);
}

std::string OldAmountText(const OldAmount& amount, bool& invalidDigits) {
    std::string text;
    AppendOldAmountText(text, amount, invalidDigits);
    return text;
}

void AppendOldAmountText(std::string& text, const OldAmount& amount, bool& invalidDigits) {
    invalidDigits = false;
    char digits[18];
    int count = 0;
    // Digits run from the high half of byte 9 down to the low half of byte 1, two to a byte, which
    // fills all 18 places.
    for (int byte = 9; byte >= 1; --byte) {
        for (int shift : {4, 0}) {
            int digit = amount.Bytes[byte] >> shift & 0x0F;
            if (digit > 9) {
                invalidDigits = true;
                digit = 0;
            }
            digits[count++] = static_cast<char>('0' + digit);
        }
    }
    const std::string_view all(digits, sizeof digits);
    const std::size_t first = all.find_first_not_of('0');
    // Tested after the loop, so that invalidDigits is reported even for a zero amount. The sign
    // bit is not looked at here, so zero has no minus sign.
    if (amount.Bytes[0] == 0 || first == std::string_view::npos) {
        text += '0';
        return;
    }
    const bool negative = (amount.Bytes[0] & 0x80) != 0;
    const int exponent = amount.Bytes[0] & 0x7F;
    // The value is 0.d1d2...d18 times 10^(E - 63): the first digit sits at
    // 10^(E - 64), and each leading zero moves it one place down.
    const int leading = exponent - 64 - static_cast<int>(first);
    // With E = 66 and digits 0250..., first is 1 and leading is 66 - 64 - 1 = 1: the digits 250...
    // start at the tens and give 25.
    AppendDecimal(text, negative, all.substr(first), leading);
}

std::string DateText(const Date5& date) {
    std::string text;
    AppendDateText(text, date);
    return text;
}

void AppendDateText(std::string& text, const Date5& date) {
    const int year = date.Year.Get();
    if (year == 0 && date.Month == 0 && date.Day == 0 && date.DayOfWeek == 0) return;
    AppendPadded(text, year, 4);
    text += '-';
    AppendPadded(text, date.Month, 2);
    text += '-';
    AppendPadded(text, date.Day, 2);
    if (!IsValidDate(year, date.Month, date.Day) ||
        Weekday(year, date.Month, date.Day) != date.DayOfWeek) {
        text += '/';
        AppendPadded(text, date.DayOfWeek, 1);
    }
}

std::string Cp437Text(std::span<const uint8_t> chars) {
    std::string text;
    AppendCp437Text(text, chars);
    return text;
}

void AppendCp437Text(std::string& text, std::span<const uint8_t> chars) {
    // These characters are the same single bytes in UTF-8, so they are copied in one go. An empty
    // span also ends here.
    if (std::all_of(chars.begin(), chars.end(), [](uint8_t c) { return c >= 0x20 && c < 0x7F; })) {
        text.append(reinterpret_cast<const char*>(chars.data()), chars.size());
        return;
    }
    for (uint8_t c : chars) {
        if (c >= 0x20 && c < 0x7F) {
            text += static_cast<char>(c);
        } else {
            text += platform::Cp437ToUtf8(c);
        }
    }
}

std::string HexText(std::span<const uint8_t> bytes) {
    std::string text;
    AppendHexText(text, bytes);
    return text;
}

void AppendHexText(std::string& text, std::span<const uint8_t> bytes) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) text += ' ';
        text += Digits[bytes[i] >> 4];
        text += Digits[bytes[i] & 0x0F];
    }
}

}  // namespace tb::inspect
