// Dates of the civil (Gregorian) calendar counted as days, for checking a
// stored date and its day of the week and for ordering dates.
#pragma once

namespace tb {

// The number of the day (0 = 1970-01-01) of a calendar date; false for a
// month or day outside the calendar.
bool CivilDayNumber(int year, int month, int day, long& days);
// 0 = Sunday ... 6 = Saturday.
int CivilWeekday(long days);
// The calendar date of a day number.
void CivilDateOf(long days, int& year, int& month, int& day);

}  // namespace tb
