// The Gregorian calendar: leap years, month lengths, valid dates and the
// day of the week. Header-only and constexpr, so the run, the inspector and
// the writer of earlier-version data sets share it at no cost.
#pragma once

#include <array>
#include <cstdint>

namespace tb {

constexpr bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The days of months 1 to 12 in a year that is not a leap year.
inline constexpr std::array<uint8_t, 13> MonthDays{0,  31, 28, 31, 30, 31, 30,
                                                   31, 31, 30, 31, 30, 31};

// Month 1 to 12; 0 for any other month.
constexpr int DaysInMonth(int year, int month) {
    if (month < 1 || month > 12) return 0;
    return MonthDays[month] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

constexpr bool IsValidDate(int year, int month, int day) {
    return day >= 1 && day <= DaysInMonth(year, month);
}

// 0 = Sunday ... 6 = Saturday, for a valid date of year 0 or later.
constexpr uint8_t Weekday(int year, int month, int day) {
    // Days since 1 March of year 0, counted in 400-year eras.
    const int y = month <= 2 ? year - 1 : year;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yearOfEra = y - era * 400;
    const int dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const long days = static_cast<long>(era) * 146097 + dayOfEra;
    // 1 March of year 0 was a Wednesday.
    return static_cast<uint8_t>(((days + 3) % 7 + 7) % 7);
}

}  // namespace tb
