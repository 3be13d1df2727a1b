/*
 * Turns stored field values into text at the end of the caller's string; the variants that return
 * a string pass an empty one to the appending function. Values that break their format still give
 * text: a bad digit of an old amount counts as 0, and an impossible date is written with the
 * numbers it holds.
 */
#include "text/field_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <optional>

#include "core/calendar.h"
#include "platform/machine/cp437.h"
#include "text/decimal_text.h"
#include "text/real6_text.h"

namespace tb::text {

namespace {

// number, at least width digits with leading zeros, at at; the end.
char* PutPadded(char* at, int number, int width) {
    char digits[16];
    char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    // Pads but never cuts: 7 at width 2 gives "07", while 12345 at width 4 keeps its five digits.
    for (auto length = end - digits; length < width; ++length) *at++ = '0';
    return std::copy(digits, end, at);
}

}  // namespace

std::string Real6Text(const Real6& value) {
    std::string text;
    AppendReal6Text(text, value);
    return text;
}

void AppendReal6Text(std::string& text, const Real6& value) {
    // The order matters: the first two leave text unchanged when they return false, so the next
    // can append to the same string, and the last takes every value.
    if (!AppendReal6TextOfCents(text, value) && !AppendReal6TextExactly(text, value))
        AppendReal6TextByDoubles(text, value);
}

void AppendOldAmountText(std::string& text, const OldAmount& amount, bool& invalidDigits) {
    invalidDigits = false;
    char digits[18];
    int count = 0;
    // Byte 9 holds the leading pair, high half first, so 0x12 in byte 9 and 0x34 in byte 8 start
    // "1234"; nine bytes fill the 18 places exactly.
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
    // Tested after the loop, so a zero amount still reports its bad digits. With no digit but 0,
    // first is npos and must not reach substr below.
    if (amount.Bytes[0] == 0 || first == std::string_view::npos) {
        text += '0';
        return;
    }
    // The top bit is the sign, the other seven the exponent: 0xC1 is negative with 65, so digits
    // "255" start at 10^1 and give "-25.5".
    const bool negative = (amount.Bytes[0] & 0x80) != 0;
    const int exponent = amount.Bytes[0] & 0x7F;
    // The value is 0.d1d2...d18 times 10^(E - 63): the first digit sits at
    // 10^(E - 64), and each leading zero moves it one place down.
    const int leading = exponent - 64 - static_cast<int>(first);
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
    // At most 5 digits of the year, 3 of the month, of the day and of the
    // day of the week, and three separators.
    char chars[20];
    char* end = PutPadded(chars, year, 4);
    *end++ = '-';
    end = PutPadded(end, date.Month, 2);
    *end++ = '-';
    end = PutPadded(end, date.Day, 2);
    // The validity test comes first, so Weekday is asked only about dates that the calendar has.
    if (!IsValidDate(year, date.Month, date.Day) ||
        Weekday(year, date.Month, date.Day) != date.DayOfWeek) {
        *end++ = '/';
        end = PutPadded(end, date.DayOfWeek, 1);
    }
    text.append(chars, end);
}

std::string Cp437Text(std::span<const uint8_t> chars) {
    std::string text;
    AppendCp437Text(text, chars);
    return text;
}

void AppendCp437Text(std::string& text, std::span<const uint8_t> chars) {
    // Plain ASCII is copied in one piece; an empty span passes too and adds nothing.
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

void AppendHexText(std::string& text, std::span<const uint8_t> bytes) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) text += ' ';
        text += Digits[bytes[i] >> 4];
        text += Digits[bytes[i] & 0x0F];
    }
}

}  // namespace tb::text
