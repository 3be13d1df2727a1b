/*
 * Runs the date picker on scripted keys and compares the date it hands back, the key that ended
 * it, the refusal beeps and the screens it showed. A test queues its keys with Type first and
 * calls PickDate after, because PickDate reads keys until Enter or Esc. The fixture's key hook
 * keeps the screen at each wait for a key, and CellsAtWait and AttrAtWait read it back by wait
 * number, from 0. Today is the machine's date, Thursday 21 December 1989, unless a test sets
 * Dates.Today itself.
 */
#include "input/date_picker.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "datafiles/shared_tables.h"
#include "input/dates.h"
#include "screen/keyboard.h"
#include "screen/screen_regions.h"
#include "support/machine_fixture.h"
#include "support/screens_at_waits.h"

namespace tb {
namespace {

using testing::AttrAtWait;
using testing::CellsAtWait;
using testing::ScreensAtWaits;

Date5 MakeDate(int year, int month, int day, int dayOfWeek = 0) {
    Date5 date{};
    date.Year = static_cast<uint16_t>(year);
    date.Month = static_cast<uint8_t>(month);
    date.Day = static_cast<uint8_t>(day);
    date.DayOfWeek = static_cast<uint8_t>(dayOfWeek);
    return date;
}

// The calendar window in its start-up place: interior columns 48 to 75,
// rows 2 to 11.
constexpr int WindowLeft = 48;
constexpr int WindowTop = 2;

class DatePickerTest : public testing::MachineFixture {
  protected:
    void SetUp() override {
        MachineFixture::SetUp();
        InitKeyboard();
        // Reads the clock of the machine that the base SetUp prepares, so it has to come after it;
        // it also resets Dates, dropping a Today set by an earlier test.
        InitCalendar();
        KeyHookUnit.KeyHook = testing::ScreenKeepingReader;
        // A global list, so screens left by an earlier test would shift the wait numbers.
        testing::ScreensAtWaits.clear();
        // PickDate returns only on Enter or Esc; if a script runs out first, the test is marked as
        // failed and an Esc is queued so that the picker ends instead of waiting again.
        machine->OnKeysExhausted = [this] {
            ADD_FAILURE() << "an unexpected wait for a key";
            Type("{Esc}");
        };
    }

    // Counts the events equal to the text over the machine's whole list, so a caller that wants
    // the beeps of one pick takes the count before and after.
    long Tones(const std::string& tone) const {
        const auto& events = machine->Events();
        return std::count(events.begin(), events.end(), "tone " + tone);
    }
};

struct PickCase {
    // The weekday given here matters only with Esc, which hands it back unverified: 21 December
    // 1989 given as 1 returns as 1, though Enter on that day yields 4.
    Date5 Start;
    const char* Keys;
    Date5 Result;  // DayOfWeek included
    uint8_t EndKey;
    long Refusals;  // 250 Hz beeps of 100 ms
};

// December 1989 begins on a Friday: the 2nd is the first row's Saturday,
// the 31st alone on the sixth row.
const PickCase PickCases[] = {
    {MakeDate(1990, 1, 31), "{PgDn}{Enter}", MakeDate(1990, 2, 28, 3), 13, 0},
    {MakeDate(1989, 12, 31), "{Right}{Enter}", MakeDate(1990, 1, 1, 1), 13, 0},
    {MakeDate(1992, 3, 1), "{Left}{Enter}", MakeDate(1992, 2, 29, 6), 13, 0},
    {MakeDate(1989, 12, 28), "{Down}{Enter}", MakeDate(1990, 1, 28, 0), 13, 0},
    {MakeDate(1989, 12, 31), "{Down}{Enter}", MakeDate(1990, 1, 31, 3), 13, 0},
    {MakeDate(1989, 12, 1), "{Up}{Enter}", MakeDate(1989, 11, 1, 3), 13, 0},
    {MakeDate(1989, 12, 21), "{Up}{Enter}", MakeDate(1989, 12, 14, 4), 13, 0},
    {MakeDate(1989, 12, 21), "{Right}{Right}{Left}{Enter}", MakeDate(1989, 12, 22, 5), 13, 0},
    {MakeDate(1989, 12, 21), "{Enter}", MakeDate(1989, 12, 21, 4), 13, 0},
    {MakeDate(1989, 12, 21, 1), "{PgDn}{PgDn}{C-PgUp}{Left}{Esc}", MakeDate(1989, 12, 21, 1), 27,
     0},
    {MakeDate(0, 0, 0), "{Enter}", MakeDate(1989, 12, 21, 4), 13, 0},
    {MakeDate(0, 0, 0), "{PgDn}{Esc}", MakeDate(0, 0, 0), 27, 0},
    // Dates the calendar cannot show: today, or the nearest day it has.
    {MakeDate(1975, 6, 1), "{Enter}", MakeDate(1989, 12, 21, 4), 13, 0},
    {MakeDate(1990, 13, 1), "{Enter}", MakeDate(1989, 12, 21, 4), 13, 0},
    {MakeDate(1990, 2, 0), "{Enter}", MakeDate(1990, 2, 1, 4), 13, 0},
    {MakeDate(1990, 2, 31), "{Enter}", MakeDate(1990, 2, 28, 3), 13, 0},
    {MakeDate(1989, 12, 21), "{Home}{Enter}", MakeDate(1989, 12, 1, 5), 13, 0},
    {MakeDate(1989, 12, 21), "{End}{Enter}", MakeDate(1989, 12, 31, 0), 13, 0},
    {MakeDate(1989, 12, 21), "{C-Home}{Enter}", MakeDate(1989, 1, 21, 6), 13, 0},
    {MakeDate(1989, 12, 21), "{C-End}{Enter}", MakeDate(1989, 12, 21, 4), 13, 0},
    {MakeDate(1989, 1, 21), "{C-Home}{Enter}", MakeDate(1989, 1, 21, 6), 13, 0},
    {MakeDate(1992, 2, 29), "{C-PgDn}{Enter}", MakeDate(1993, 2, 28, 0), 13, 0},
    {MakeDate(1989, 12, 21), "{C-PgUp}{Enter}", MakeDate(1988, 12, 21, 3), 13, 0},
    // Ctrl-Right: the row's Saturday, then the next row's; none on row 6.
    {MakeDate(1989, 12, 21), "{C-Right}{Enter}", MakeDate(1989, 12, 23, 6), 13, 0},
    {MakeDate(1989, 12, 21), "{C-Right}{C-Right}{Enter}", MakeDate(1989, 12, 30, 6), 13, 0},
    {MakeDate(1989, 12, 30), "{C-Right}{Enter}", MakeDate(1989, 12, 30, 6), 13, 0},
    // Ctrl-Left: the same Saturday as Ctrl-Right, then a week back.
    {MakeDate(1989, 12, 21), "{C-Left}{Enter}", MakeDate(1989, 12, 23, 6), 13, 0},
    {MakeDate(1989, 12, 21), "{C-Left}{C-Left}{Enter}", MakeDate(1989, 12, 16, 6), 13, 0},
    {MakeDate(1989, 12, 2), "{C-Left}{Enter}", MakeDate(1989, 12, 2, 6), 13, 0},
    {MakeDate(1989, 12, 21), "q{F1}{Enter}", MakeDate(1989, 12, 21, 4), 13, 0},
    // Keys that would leave 1980 to 2099 are refused.
    {MakeDate(1980, 1, 1), "{Left}{Enter}", MakeDate(1980, 1, 1, 2), 13, 1},
    {MakeDate(1980, 1, 1), "{Up}{PgUp}{C-PgUp}{Enter}", MakeDate(1980, 1, 1, 2), 13, 3},
    {MakeDate(1980, 12, 15), "{C-PgUp}{Enter}", MakeDate(1980, 12, 15, 1), 13, 1},
    {MakeDate(1980, 1, 1), "{Left}{Right}{Enter}", MakeDate(1980, 1, 2, 3), 13, 1},
    {MakeDate(2099, 12, 31), "{Right}{Down}{PgDn}{C-PgDn}{Enter}", MakeDate(2099, 12, 31, 4), 13,
     4},
    {MakeDate(2099, 1, 15), "{C-PgDn}{C-End}{Enter}", MakeDate(2099, 12, 15, 2), 13, 1},
    {MakeDate(2099, 12, 31, 4), "{Right}{Esc}", MakeDate(2099, 12, 31, 4), 27, 1},
};

// Down and Up past the end or start of the month keep the day of the month instead of moving seven
// days: Down from 28 December 1989 expects 28 January 1990, not 4 January. A day the new month
// lacks becomes its last one, as 31 January with PgDn gives 28 February.
TEST_F(DatePickerTest, KeysMoveTheMarkToThisDate) {
    for (const PickCase& c : PickCases) {
        SCOPED_TRACE(std::to_string(c.Start.Year) + "-" + std::to_string(c.Start.Month) + "-" +
                     std::to_string(c.Start.Day) + " " + c.Keys);
        // The cases share one machine, whose event list keeps growing, so the beeps are measured
        // as a difference.
        const long before = Tones("250 100");
        Date5 date = c.Start;
        Type(c.Keys);
        PickDate(date, "");
        EXPECT_EQ(date.Year, c.Result.Year);
        EXPECT_EQ(date.Month, c.Result.Month);
        EXPECT_EQ(date.Day, c.Result.Day);
        EXPECT_EQ(date.DayOfWeek, c.Result.DayOfWeek);
        EXPECT_EQ(Keyboard.Key, c.EndKey);
        EXPECT_EQ(Tones("250 100") - before, c.Refusals);
    }
}

TEST_F(DatePickerTest, AnyRunOfKeysEndsOnAValidDateOfTheCalendar) {
    const char* const keys[] = {"{Right}", "{Left}",   "{Down}",    "{Up}",     "{PgDn}",
                                "{PgUp}",  "{C-PgDn}", "{C-PgUp}",  "{C-Home}", "{C-End}",
                                "{Home}",  "{End}",    "{C-Right}", "{C-Left}"};
    // A fixed seed and a plain remainder give the same scripts with each standard library, since
    // the output of mt19937 is specified by the standard while that of the distributions is not.
    std::mt19937 random(1989);
    const Date5 starts[] = {MakeDate(1980, 1, 1), MakeDate(2099, 12, 31), MakeDate(1992, 2, 29)};
    for (const Date5& start : starts) {
        for (int run = 0; run < 20; ++run) {
            std::string script;
            for (int i = 0; i < 100; ++i) script += keys[random() % std::size(keys)];
            Date5 date = start;
            Type(script + "{Enter}");
            PickDate(date, "");
            SCOPED_TRACE(script);
            // CheckDate writes the weekday into its argument, so it works on a copy; date keeps
            // the picker's own weekday for the comparison.
            Date5 check = date;
            uint8_t length = 0;
            uint8_t error = 0;
            CheckDate(check, length, error);
            // On an error CheckDate leaves the weekday alone, and the next comparison would then
            // pass without proving anything.
            ASSERT_EQ(error, 0);
            ASSERT_EQ(date.DayOfWeek, check.DayOfWeek);
        }
    }
}

TEST_F(DatePickerTest, ATodayOutsideTheCalendarStartsOnItsNearestMonth) {
    const struct {
        Date5 Today;
        Date5 Result;
    } cases[] = {
        {MakeDate(2107, 12, 21), MakeDate(2099, 12, 21, 1)},
        {MakeDate(1979, 1, 21), MakeDate(1980, 1, 21, 1)},
    };
    for (const auto& c : cases) {
        Dates.Today = c.Today;
        Date5 date{};
        Type("{Enter}");
        PickDate(date, "");
        EXPECT_EQ(date.Year, c.Result.Year);
        EXPECT_EQ(date.Month, c.Result.Month);
        EXPECT_EQ(date.Day, c.Result.Day);
        EXPECT_EQ(date.DayOfWeek, c.Result.DayOfWeek);
    }
}

TEST_F(DatePickerTest, ShowsTheMonthWithTheMarkedDay) {
    Date5 date = MakeDate(1990, 1, 31);
    Type("{PgDn}{Esc}");
    PickDate(date, "");
    // Two keys make two waits: screen 0 shows January before PgDn, screen 1 February before Esc.
    // The checks below index both, so a wrong count stops the test.
    ASSERT_EQ(ScreensAtWaits.size(), 2u);
    const int titleRow = WindowTop;
    // Below the title come a rule, the weekday names and another rule.
    const int firstWeekRow = WindowTop + 4;
    EXPECT_EQ(CellsAtWait(0, titleRow, WindowLeft + 8, 14), "January   1990");
    EXPECT_EQ(CellsAtWait(1, titleRow, WindowLeft + 8, 14), "February  1990");
    EXPECT_EQ(CellsAtWait(1, WindowTop + 2, WindowLeft - 1, 30),
              "\xB3 Su  Mo  Tu  We  Th  Fr  Sa \xB3");
    // February 1990 begins on a Thursday; the 28th is a Wednesday on row 5.
    EXPECT_EQ(CellsAtWait(1, firstWeekRow, WindowLeft, 28), "                  1   2   3 ");
    EXPECT_EQ(CellsAtWait(1, firstWeekRow + 4, WindowLeft, 28), " 25  26  27  28             ");
    EXPECT_EQ(CellsAtWait(1, firstWeekRow + 5, WindowLeft, 28), std::string(28, ' '));
    // A day takes four cells, a blank, two digits and a blank; Wednesday is weekday 3, so its
    // digits begin at 48 + 12 + 1 = column 61.
    const int markCol = WindowLeft + 3 * 4 + 1;
    EXPECT_EQ(CellsAtWait(1, firstWeekRow + 4, markCol, 2), "28");
    EXPECT_EQ(AttrAtWait(1, firstWeekRow + 4, markCol), MessageLines.FieldColour);
    EXPECT_EQ(AttrAtWait(1, firstWeekRow + 4, markCol + 1), MessageLines.FieldColour);
    EXPECT_EQ(AttrAtWait(1, firstWeekRow + 4, markCol - 1), Dates.CalendarTextAttr);
    // Column 57, the first digit of the 27th: the neighbouring day is not marked.
    EXPECT_EQ(AttrAtWait(1, firstWeekRow + 4, markCol - 4), Dates.CalendarTextAttr);
}

TEST_F(DatePickerTest, ClosingGivesTheScreenCursorAndTopicBack) {
    testing::FillWithPattern(machine->CellsToWrite());
    // Taken before the topic is pushed, so the status line is left out of the comparison at the
    // end and checked on its own.
    const auto screenBefore = machine->Cells();
    PushWindow(WorkAreaWindow);
    GotoWin(7, 9);
    SetCursorShape(LargeCursor);
    ScreenRegions.SavedAttrs.Assign("kept");
    InitTopicTitles();
    PushTopic(2);
    const uint16_t topic = MessageLines.CurrentTopic;
    const uint16_t window = VideoLayer.CurrentWindow;

    Date5 date = MakeDate(1989, 12, 21);
    Type("{PgDn}{Enter}");
    PickDate(date, "");

    ASSERT_EQ(ScreensAtWaits.size(), 2u);
    EXPECT_EQ(CellsAtWait(0, 23, 2, 14), "  SELECT DATE ");
    testing::ExpectSameBesideStatusLine(screenBefore, machine->Cells());
    EXPECT_EQ(Cells(23, 2, 15), std::string(MessageLines.TopicTitles[topic].View()));
    EXPECT_EQ(MessageLines.CurrentTopic, topic);
    EXPECT_EQ(VideoLayer.CurrentWindow, window);
    EXPECT_EQ(VideoLayer.CursorShape, LargeCursor);
    EXPECT_EQ(ScreenRegions.SavedAttrs.View(), "kept");
    // The machine counts from 0 and GotoWin from 1.
    EXPECT_EQ(machine->CursorRow(), 9 - 1);
    EXPECT_EQ(machine->CursorCol(), 7 - 1);
    // The image keeps the last month shown: January 1990.
    std::string title;
    // Row 1 of the image starts at cell 30, and a cell takes two bytes, the character first:
    // column 9 is byte 78.
    for (int col = 9; col < 23; ++col)
        title += static_cast<char>(Dates.CalendarImage[(30 + col) * 2]);
    EXPECT_EQ(title, "January   1990");
}

TEST_F(DatePickerTest, ATitleAsksOnMessageLineTwo) {
    ShowMessageLines("line one", "line two");
    Date5 date = MakeDate(1989, 12, 21);
    Type("{Esc}");
    PickDate(date, "Due Date");
    EXPECT_EQ(Row(24), std::string(80, ' '));
    // 15 characters of prompt and 65 blanks fill the row of 80, so nothing of the old line
    // remains.
    EXPECT_EQ(Row(25), "Select Due Date" + std::string(65, ' '));

    ShowMessageLines("line one", "line two");
    Type("{Esc}");
    PickDate(date, "");
    EXPECT_EQ(Row(24).substr(0, 8), "line one");
    EXPECT_EQ(Row(25).substr(0, 8), "line two");
}

}  // namespace
}  // namespace tb
