// The texts the inspector shows for field values. Each Append... function
// appends its text to text; the others return the same text.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "convert/old_amount.h"
#include "core/date5.h"
#include "core/real6.h"

namespace tb::text {

// The shortest decimal text that reads back (Real6FromDecimal) to the same
// Real6: "1234.56", "-25.5", "0"; exponent notation ("1.5E-9")
// only for very large or very small magnitudes.
std::string Real6Text(const Real6& value);
void AppendReal6Text(std::string& text, const Real6& value);

// The exact value of an old amount from its own digits, as the conversion
// reads them: a half-byte above 9 counts as 0 and a byte 0 of 0 is zero.
// invalidDigits is set when a digit half-byte was above 9, else cleared.
void AppendOldAmountText(std::string& text, const OldAmount& amount, bool& invalidDigits);

// "1989-12-01"; empty for the all-zero date. A day of the week other than
// the calendar's (or a date outside it) is appended: "1989-12-01/3".
std::string DateText(const Date5& date);
void AppendDateText(std::string& text, const Date5& date);

// Code page 437 characters as UTF-8.
void AppendCp437Text(std::string& text, std::span<const uint8_t> chars);
std::string Cp437Text(std::span<const uint8_t> chars);

// "00 1A FF".
void AppendHexText(std::string& text, std::span<const uint8_t> bytes);

}  // namespace tb::text
