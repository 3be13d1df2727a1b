/*
 * Checks a few known dates and refusals, then that day numbers survive the trip to a date and
 * back.
 */
#include "core/civil_date.h"

#include <gtest/gtest.h>

namespace tb {
namespace {

TEST(CivilDateTest, KnownDaysAndWeekdays) {
    long days = 0;
    ASSERT_TRUE(CivilDayNumber(1970, 1, 1, days));
    EXPECT_EQ(days, 0);
    EXPECT_EQ(CivilWeekday(days), 4);  // Thursday
    ASSERT_TRUE(CivilDayNumber(1989, 12, 21, days));
    EXPECT_EQ(CivilWeekday(days), 4);
    // 2000 is a leap year because 400 divides it; 1900 is not.
    ASSERT_TRUE(CivilDayNumber(2000, 2, 29, days));
    EXPECT_FALSE(CivilDayNumber(1900, 2, 29, days));
    EXPECT_FALSE(CivilDayNumber(1989, 13, 1, days));
    EXPECT_FALSE(CivilDayNumber(1989, 4, 31, days));
    EXPECT_FALSE(CivilDayNumber(1989, 1, 0, days));
}

TEST(CivilDateTest, DayNumbersAndDatesGoBothWays) {
    // The range begins before day -719468, 1 March of year 0, so negative eras are tried too.
    for (long day = -800000; day <= 800000; day += 7) {
        int year = 0, month = 0, date = 0;
        CivilDateOf(day, year, month, date);
        long back = 0;
        ASSERT_TRUE(CivilDayNumber(year, month, date, back)) << day;
        ASSERT_EQ(back, day);
    }
}

}  // namespace
}  // namespace tb
