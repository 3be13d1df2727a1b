/*
 * Checks date validation, the date texts and the start-up of the calendar against fixed
 * expectations. The first two tests need no machine, as CheckDate and DateToText work on their
 * arguments; the last one uses the fixture, because InitCalendar reads the clock and writes the
 * window table.
 */
#include "input/dates.h"

#include "support/machine_fixture.h"

namespace tb {
namespace {

Date5 MakeDate(int year, int month, int day) {
    Date5 date{};
    date.Year = static_cast<uint16_t>(year);
    date.Month = static_cast<uint8_t>(month);
    date.Day = static_cast<uint8_t>(day);
    return date;
}

TEST(CheckDateTest, ValidatesAndFindsTheWeekday) {
    struct Case {
        int Year, Month, Day;
        uint8_t Error;
        uint8_t DaysInMonth;  // 0: not set
        // 0 where the date is invalid: MakeDate leaves the field zero and CheckDate must not touch
        // it. No valid row falls on a Sunday, so 0 cannot be mistaken for a result.
        uint8_t DayOfWeek;
    };
    // The rows sit on both sides of the limits: 1979 and 1980, 2099 and 2100, and 29 February in
    // leap years (1992, 2000) and common ones (1993, 2099).
    const Case cases[] = {
        {1989, 12, 21, 0, 31, 4}, {2000, 3, 1, 0, 31, 3},   {1992, 2, 29, 0, 29, 6},
        {1993, 2, 29, 3, 28, 0},  {2099, 12, 31, 0, 31, 4}, {1980, 1, 1, 0, 31, 2},
        {1979, 12, 31, 1, 0, 0},  {2100, 1, 1, 1, 0, 0},    {1990, 13, 1, 2, 0, 0},
        {1990, 0, 1, 2, 0, 0},    {1990, 4, 0, 3, 30, 0},   {1990, 4, 31, 3, 30, 0},
        {2026, 12, 22, 0, 31, 2}, {2000, 1, 15, 0, 31, 6},  {2000, 2, 29, 0, 29, 2},
        {2099, 2, 29, 3, 28, 0},
    };
    for (const Case& c : cases) {
        Date5 date = MakeDate(c.Year, c.Month, c.Day);
        uint8_t days = 0;
        // A value CheckDate does not return, so a valid row proves that it writes 0.
        uint8_t error = 99;
        CheckDate(date, days, error);
        EXPECT_EQ(error, c.Error) << c.Year << "-" << c.Month << "-" << c.Day;
        EXPECT_EQ(days, c.DaysInMonth) << c.Year << "-" << c.Month << "-" << c.Day;
        EXPECT_EQ(date.DayOfWeek, c.DayOfWeek) << c.Year << "-" << c.Month << "-" << c.Day;
    }
}

TEST(DateToTextTest, FormatsAreNineCharacters) {
    const Date5 date = MakeDate(2001, 3, 5);
    EXPECT_EQ(DateToText(date, 0), "03/05/01 ");
    EXPECT_EQ(DateToText(date, 1), "05/03/01 ");
    EXPECT_EQ(DateToText(date, 2), "05/Mar/01");
    EXPECT_EQ(DateToText(date, 7), "**/***/**");
    EXPECT_EQ(DateToText(MakeDate(1989, 13, 21), 2), "21/***/89");
}

using CalendarTest = testing::MachineFixture;

TEST_F(CalendarTest, StartUpTakesTodayAndBuildsTheCalendarImage) {
    InitCalendar();
    EXPECT_EQ(Dates.Today.Year, 1989);
    EXPECT_EQ(Dates.Today.Month, 12);
    EXPECT_EQ(Dates.Today.Day, 21);
    EXPECT_EQ(Dates.Today.DayOfWeek, 4);
    const WindowRect& window = VideoLayer.WindowTable[CalendarWindow];
    EXPECT_EQ(window.Left, 48);
    EXPECT_EQ(window.Top, 2);
    EXPECT_EQ(window.Right, 75);
    EXPECT_EQ(window.Bottom, 11);

    // Row 7, column 5 is cell 215 and so byte 430; its attribute follows in byte 431.
    auto cell = [](int row, int col) {
        return Dates.CalendarImage[(row * CalendarCols + col) * 2];
    };
    auto attr = [](int row, int col) {
        return Dates.CalendarImage[(row * CalendarCols + col) * 2 + 1];
    };
    EXPECT_EQ(cell(0, 0), 0xD5);
    EXPECT_EQ(cell(0, 29), 0xB8);
    EXPECT_EQ(cell(11, 0), 0xD4);
    EXPECT_EQ(cell(11, 29), 0xBE);
    EXPECT_EQ(cell(2, 0), 0xC6);
    EXPECT_EQ(cell(4, 29), 0xB5);
    std::string header;
    for (int col = 0; col < 30; ++col) header += static_cast<char>(cell(3, col));
    EXPECT_EQ(header, "\xB3 Su  Mo  Tu  We  Th  Fr  Sa \xB3");
    EXPECT_EQ(cell(7, 0), 0xB3);
    EXPECT_EQ(cell(7, 5), ' ');
    EXPECT_EQ(attr(7, 0), 112);
    EXPECT_EQ(attr(7, 5), 7);
    // Inside a rule row the cells belong to the frame, while the weekday names below count as
    // text.
    EXPECT_EQ(attr(2, 5), 112);
    EXPECT_EQ(attr(3, 1), 7);
}

}  // namespace
}  // namespace tb
