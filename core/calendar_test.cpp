/*
 * Checks the calendar functions against a table of written-out dates and against std::chrono. The
 * table covers century years, month ends and refused dates. The sweep then walks 400 years day by
 * day and takes each valid date to its day number and back. Both tests build the chrono date
 * through Civil.
 */
#include "core/calendar.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tb {
namespace {

namespace chrono = std::chrono;

// Builds impossible dates too, such as 1900-02-29: chrono stores the parts unchecked, and ok()
// tells whether they form a date.
chrono::year_month_day Civil(int year, int month, int day) {
    return chrono::year{year} / chrono::month{static_cast<unsigned>(month)} /
           chrono::day{static_cast<unsigned>(day)};
}

// The weekdays are written out here (from a printed calendar), not taken
// from the code under test; std::chrono is the second witness.
TEST(GregorianCalendarTest, DatesAroundTheCenturyRule) {
    // DaysInMonth is expected for refused dates as well: 1900-02-29 is not valid, yet its month
    // has 28 days.
    const struct {
        int Year, Month, Day;
        bool Valid;
        int DaysInMonth;
        uint8_t Weekday;  // 0 = Sunday; only for a valid date
    } cases[] = {
        {2000, 1, 15, true, 31, 6},  {2000, 2, 29, true, 29, 2},  {1900, 2, 29, false, 28, 0},
        {2100, 2, 29, false, 28, 0}, {2099, 12, 31, true, 31, 4}, {1900, 3, 1, true, 31, 4},
        {2100, 3, 1, true, 31, 1},   {2000, 3, 1, true, 31, 3},   {1600, 2, 29, true, 29, 2},
        {1980, 1, 1, true, 31, 2},   {1989, 12, 21, true, 31, 4}, {2024, 2, 29, true, 29, 4},
        {1, 1, 1, true, 31, 1},      {1990, 4, 31, false, 30, 0}, {1990, 13, 1, false, 0, 0},
        {1990, 0, 1, false, 0, 0},   {1990, 1, 0, false, 31, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Year << "-" << c.Month << "-" << c.Day);
        EXPECT_EQ(IsValidDate(c.Year, c.Month, c.Day), c.Valid);
        EXPECT_EQ(DaysInMonth(c.Year, c.Month), c.DaysInMonth);
        // The rows with month 0 and 13 are checked against the table alone.
        if (c.Month >= 1 && c.Month <= 12) {
            const chrono::year_month_day civil = Civil(c.Year, c.Month, c.Day);
            EXPECT_EQ(civil.ok(), c.Valid);
            EXPECT_EQ(IsLeapYear(c.Year), chrono::year{c.Year}.is_leap());
        }
        // Weekday needs a valid date, and so does the chrono conversion to sys_days for a
        // dependable answer.
        if (!c.Valid) continue;
        EXPECT_EQ(Weekday(c.Year, c.Month, c.Day), c.Weekday);
        EXPECT_EQ(chrono::weekday{chrono::sys_days{Civil(c.Year, c.Month, c.Day)}}.c_encoding(),
                  c.Weekday);
    }
}

TEST(GregorianCalendarTest, EveryDayOfFourCenturiesAndItsDayNumberAsStdChronoHasThem) {
    // The range lies on both sides of 1970, so negative day numbers occur, and it crosses
    // 2000-03-01, where a new 400-year era begins.
    for (int year = 1800; year < 2200; ++year) {
        for (int month = 1; month <= 12; ++month) {
            // Running to 31 in every month also tries dates such as 30 February, which both sides
            // must refuse.
            for (int day = 1; day <= 31; ++day) {
                const chrono::year_month_day civil = Civil(year, month, day);
                ASSERT_EQ(IsValidDate(year, month, day), civil.ok())
                    << year << "-" << month << "-" << day;
                if (!civil.ok()) continue;
                ASSERT_EQ(Weekday(year, month, day),
                          chrono::weekday{chrono::sys_days{civil}}.c_encoding())
                    << year << "-" << month << "-" << day;
                const long number = DayNumber(year, month, day);
                ASSERT_EQ(number, chrono::sys_days{civil}.time_since_epoch().count());
                int y = 0, m = 0, d = 0;
                DateOfDayNumber(number, y, m, d);
                // One number holds the whole date, 2000-02-29 as 20000229, so a single comparison
                // covers all three parts.
                ASSERT_EQ(y * 10000 + m * 100 + d, year * 10000 + month * 100 + day) << number;
            }
        }
    }
}

}  // namespace
}  // namespace tb
