#include "inspect/field_values.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "platform/cp437.h"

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
// text without trailing zeros after a point.
std::string PlaceDecimalPoint(bool negative, std::string digits, int exponent) {
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    std::string text = negative ? "-" : "";
    const int count = static_cast<int>(digits.size());
    if (exponent < LowestPlainExponent || exponent > HighestPlainExponent) {
        text += digits.substr(0, 1);
        if (count > 1) text += "." + digits.substr(1);
        return text + "E" + std::to_string(exponent);
    }
    if (exponent < 0) return text + "0." + std::string(-exponent - 1, '0') + digits;
    if (exponent + 1 >= count) return text + digits + std::string(exponent + 1 - count, '0');
    return text + digits.substr(0, exponent + 1) + "." + digits.substr(exponent + 1);
}

// The decimal text of value rounded to precision significant digits.
std::string RoundedText(double value, int precision) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                std::chars_format::scientific, precision - 1);
    std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t e = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e)) {
        if (c != '.') digits += c;
    }
    int exponent = 0;
    std::string_view exponentText = text.substr(e + 1);
    if (!exponentText.empty() && exponentText[0] == '+') exponentText.remove_prefix(1);
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    return PlaceDecimalPoint(value < 0, digits, exponent);
}

bool CalendarWeekday(int year, int month, int day, int& weekday) {
    if (month < 1 || month > 12 || day < 1) return false;
    static constexpr int MonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > MonthDays[month - 1] || (month == 2 && day == 29 && !leap)) return false;
    // Days from 1 March of year 0 (the civil calendar's algorithm).
    const int y = month <= 2 ? year - 1 : year;
    const int era = y / 400;
    const int yearOfEra = y - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const long days = static_cast<long>(era) * 146097 + dayOfEra - 719468;  // 0 = 1970-01-01
    weekday = static_cast<int>(((days % 7) + 7 + 4) % 7);                   // a Thursday
    return true;
}

std::string Padded(int number, std::size_t width) {
    std::string text = std::to_string(number);
    return text.size() >= width ? text : std::string(width - text.size(), '0') + text;
}

}  // namespace

std::string Real6Text(const Real6& value) {
    if (Real6IsZero(value)) return "0";
    const double exact = Real6ToDouble(value);
    for (int precision = 1; precision < MostDigits; ++precision) {
        std::string text = RoundedText(exact, precision);
        Real6 back{};
        if (Real6FromDecimal(text, back) == Real6Status::Ok && back == value) return text;
    }
    return RoundedText(exact, MostDigits);
}

std::string OldAmountText(const OldAmount& amount, bool& invalidDigits) {
    invalidDigits = false;
    std::string digits;
    for (int byte = 9; byte >= 1; --byte) {
        for (int shift : {4, 0}) {
            int digit = amount.Bytes[byte] >> shift & 0x0F;
            if (digit > 9) {
                invalidDigits = true;
                digit = 0;
            }
            digits += static_cast<char>('0' + digit);
        }
    }
    const std::size_t first = digits.find_first_not_of('0');
    if (amount.Bytes[0] == 0 || first == std::string::npos) return "0";
    const bool negative = (amount.Bytes[0] & 0x80) != 0;
    const int exponent = amount.Bytes[0] & 0x7F;
    // The value is 0.d1d2...d18 times 10^(E - 63): the first digit sits at
    // 10^(E - 64), and each leading zero moves it one place down.
    const int leading = exponent - 64 - static_cast<int>(first);
    std::string text = PlaceDecimalPoint(negative, digits.substr(first), leading);
    return text;
}

std::string DateText(const Date5& date) {
    const int year = date.Year.Get();
    if (year == 0 && date.Month == 0 && date.Day == 0 && date.DayOfWeek == 0) return "";
    std::string text = Padded(year, 4) + "-" + Padded(date.Month, 2) + "-" + Padded(date.Day, 2);
    int weekday = 0;
    if (!CalendarWeekday(year, date.Month, date.Day, weekday) || weekday != date.DayOfWeek) {
        text += "/" + std::to_string(date.DayOfWeek);
    }
    return text;
}

std::string Cp437Text(std::span<const uint8_t> chars) {
    std::string text;
    text.reserve(chars.size());
    for (uint8_t c : chars) {
        if (c >= 0x20 && c < 0x7F) {
            text += static_cast<char>(c);
        } else {
            text += platform::Cp437ToUtf8(c);
        }
    }
    return text;
}

std::string HexText(std::span<const uint8_t> bytes) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 3);
    for (uint8_t byte : bytes) {
        if (!text.empty()) text += ' ';
        text += Digits[byte >> 4];
        text += Digits[byte & 0x0F];
    }
    return text;
}

}  // namespace tb::inspect
