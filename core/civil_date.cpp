/*
 * Turns calendar dates into day numbers and back. Both directions count years from 1 March in eras
 * of 146097 days, so a change to one must be matched in the other. The weekday comes from the day
 * number alone.
 */
#include "core/civil_date.h"

namespace tb {

namespace {

constexpr long DaysPerEra = 146097;  // 400 years
constexpr long EpochShift = 719468;  // days from 0000-03-01 to 1970-01-01

}  // namespace

// On false, days keeps the value it had.
bool CivilDayNumber(int year, int month, int day, long& days) {
    if (month < 1 || month > 12 || day < 1) return false;
    // February has 29 here; the next check refuses the 29th outside leap years.
    static constexpr int MonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > MonthDays[month - 1] || (month == 2 && day == 29 && !leap)) return false;
    // Counted from 1 March, so that the leap day ends the year.
    const int y = month <= 2 ? year - 1 : year;
    // Division cuts toward zero, so 399 is taken off first: y = -1 gives era -1 and yearOfEra 399.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yearOfEra = y - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    days = static_cast<long>(era) * DaysPerEra + dayOfEra - EpochShift;
    return true;
}

int CivilWeekday(long days) {
    // Adding 7 keeps the sum positive before 1970: day -1 gives 10 % 7 = 3, Wednesday.
    return static_cast<int>(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
}

void CivilDateOf(long days, int& year, int& month, int& day) {
    days += EpochShift;
    const long era = (days >= 0 ? days : days - DaysPerEra + 1) / DaysPerEra;
    const long dayOfEra = days - era * DaysPerEra;
    // The corrections keep a leap day in its own year: dayOfEra 1460 gives 1459 / 365 = 3, not 4.
    const long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / (DaysPerEra - 1)) / 365;
    const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

}  // namespace tb
