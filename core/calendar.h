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

// Day numbers count days from 1970-01-01 (day 0), for ordering dates and
// stepping through them.
inline constexpr long DaysPerEra = 146097;  // 400 years
inline constexpr long EpochShift = 719468;  // days from 0000-03-01 to 1970-01-01

// The day number of a valid date.
constexpr long DayNumber(int year, int month, int day) {
    // Counted from 1 March, in 400-year eras, so that the leap day ends the year.
    const int y = month <= 2 ? year - 1 : year;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yearOfEra = y - era * 400;
    const int dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return static_cast<long>(era) * DaysPerEra + dayOfEra - EpochShift;
}

// 0 = Sunday ... 6 = Saturday.
constexpr uint8_t WeekdayOfDayNumber(long days) {
    return static_cast<uint8_t>(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
}

constexpr uint8_t Weekday(int year, int month, int day) {
    return WeekdayOfDayNumber(DayNumber(year, month, day));
}

// The date of a day number.
constexpr void DateOfDayNumber(long days, int& year, int& month, int& day) {
    days += EpochShift;
    const long era = (days >= 0 ? days : days - DaysPerEra + 1) / DaysPerEra;
    const long dayOfEra = days - era * DaysPerEra;
    const long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / (DaysPerEra - 1)) / 365;
    const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

}  // namespace tb
