/*
 * Shows a month calendar over the screen and lets the user pick a day with the keys, handing the
 * result back in the caller's date. PickDate draws the month, highlights the marked cell, waits
 * for a key and acts on it, until Enter accepts or Esc restores the date as it came in. The grid,
 * the mark and the month's shape sit in the shared DatePicker state, so one picker runs at a time.
 * A mark on an empty cell is the signal that the month has changed and must be drawn again.
 */
#include "input/date_picker.h"

#include <algorithm>
#include <string>

#include "core/colour_text.h"
#include "core/unit_state.h"
#include "input/dates.h"
#include "input/number_format.h"
#include "screen/key_hook.h"
#include "screen/keyboard.h"
#include "screen/message_lines.h"
#include "screen/screen_regions.h"
#include "screen/video.h"

namespace tb {

namespace {

[[maybe_unused]] const bool Registered = RegisterUnitState("date_picker", DatePicker);

constexpr uint16_t DatePickerTopic = 1;
// Cells count from 1, row by row from Sunday; cell 0 never holds a day, which lets a mark of 0
// mean "no mark".
constexpr uint16_t LastCell = MonthGridCells - 1;
constexpr uint16_t WeekCells = 7;
constexpr int FirstYear = 1980;
constexpr int LastYear = 2099;
constexpr std::size_t TitleCapacity = 63;

// These refer to fields inside DatePicker, so they stay valid when StartDatePicker assigns a fresh
// value to it.
uint8_t& FirstWeekday = DatePicker.FirstWeekday;
uint8_t& MonthLength = DatePicker.MonthLength;

uint8_t ColumnOf(uint16_t cell) {
    return static_cast<uint8_t>((cell - 1) % WeekCells);
}
uint8_t WeekRowOf(uint16_t cell) {
    return static_cast<uint8_t>((cell - 1) / WeekCells);
}

// The grid of the month of date, its title and week rows drawn, the mark
// on date's Day (cut to the month's length).
void DrawMonth(Date5& date) {
    DatePicker.MonthGrid.fill(0);
    Date5 first = date;
    first.Day = 1;
    uint8_t error = 0;
    // Checked on a copy set to day 1, which gives the weekday the month begins on and its length
    // without touching date. For March 1989, which begins on a Wednesday (3), day 1 lands in cell
    // 4 and day 31 in cell 34.
    CheckDate(first, MonthLength, error);
    FirstWeekday = first.DayOfWeek;
    if (date.Day > MonthLength) {
        date.Day = MonthLength;
        CheckDate(date, MonthLength, error);
    }
    for (uint8_t day = 1; day <= MonthLength; ++day) DatePicker.MonthGrid[FirstWeekday + day] = day;

    std::string title = ColourSwitch(Dates.CalendarTextAttr);
    title += MonthNames[date.Month];
    title += ' ';
    title += IntToText(static_cast<int16_t>(date.Year), ' ', 4);
    GotoWin(9, 1);
    WriteColourText(title);
    for (uint8_t row = 0; row < 6; ++row) {
        std::string line = ColourSwitch(Dates.CalendarTextAttr);
        for (uint16_t col = 0; col < WeekCells; ++col) {
            const uint8_t day = DatePicker.MonthGrid[row * WeekCells + col + 1];
            // Empty cells are written as blanks too, so that digits of the month shown before are
            // wiped out.
            line += day == 0 ? std::string(3, ' ') : IntToText(day, ' ', 3);
            line += ' ';
        }
        GotoWin(1, static_cast<uint8_t>(row + 5));
        WriteColourText(line);
    }
    DatePicker.MarkCell = static_cast<uint16_t>(date.Day + FirstWeekday);
}

// Moves date by months (negative: back), carrying into the year, and
// empties the mark so that the grid is drawn again. A move that would leave
// the supported years is refused and changes nothing.
void ChangeMonth(Date5& date, int months) {
    // Months are counted from year 0, so the carry falls out of the division: December 1989 plus 1
    // is 23880, which gives year 1990 and remainder 0, January.
    const int index = date.Year * 12 + (date.Month - 1) + months;
    const int year = index / 12;
    if (year < FirstYear || year > LastYear) {
        Beep(250, 100);
        return;
    }
    date.Year = static_cast<uint16_t>(year);
    date.Month = static_cast<uint8_t>(index % 12 + 1);
    DatePicker.MarkCell = 0;
}

// Takes a signed int because callers pass sums that can fall below 1: Up from cell 3 asks about
// cell -4.
bool HoldsDay(int cell) {
    return cell >= 1 && cell <= LastCell &&
           DatePicker.MonthGrid[static_cast<std::size_t>(cell)] != 0;
}

// The Saturday of the marked week row.
uint16_t RowEnd() {
    return static_cast<uint16_t>((WeekRowOf(DatePicker.MarkCell) + 1) * WeekCells);
}

void MoveMarkIfDay(int cell) {
    if (HoldsDay(cell)) DatePicker.MarkCell = static_cast<uint16_t>(cell);
}

// Acts on one key; true when it ends the picker.
bool ActOnKey(Date5& date, const Date5& entryDate) {
    switch (Keyboard.UpKey) {
        case Keys::Right:
            if (HoldsDay(DatePicker.MarkCell + 1)) {
                ++DatePicker.MarkCell;
            } else {
                const uint8_t day = date.Day;
                // The day is set before the move, as the next drawing places the mark from it. A
                // mark that is still not 0 afterwards means the move was refused, and the old day
                // is put back.
                date.Day = 1;
                ChangeMonth(date, 1);
                if (DatePicker.MarkCell != 0) date.Day = day;
            }
            break;
        case Keys::Left:
            if (HoldsDay(DatePicker.MarkCell - 1)) {
                --DatePicker.MarkCell;
            } else {
                const uint8_t day = date.Day;
                // The drawing cuts it to the last day of the month.
                date.Day = 31;
                ChangeMonth(date, -1);
                if (DatePicker.MarkCell != 0) date.Day = day;
            }
            break;
        case Keys::Down:
            if (HoldsDay(DatePicker.MarkCell + WeekCells)) {
                DatePicker.MarkCell = static_cast<uint16_t>(DatePicker.MarkCell + WeekCells);
            } else {
                // The day number is kept, not the weekday: Down from 31 January 1989 leads to 28
                // February, cut by the drawing.
                ChangeMonth(date, 1);
            }
            break;
        case Keys::Up:
            if (HoldsDay(DatePicker.MarkCell - WeekCells)) {
                DatePicker.MarkCell = static_cast<uint16_t>(DatePicker.MarkCell - WeekCells);
            } else {
                ChangeMonth(date, -1);
            }
            break;
        case Keys::PgDn:
            ChangeMonth(date, 1);
            break;
        case Keys::PgUp:
            ChangeMonth(date, -1);
            break;
        case Keys::CtrlPgDn:
            ChangeMonth(date, 12);
            break;
        case Keys::CtrlPgUp:
            ChangeMonth(date, -12);
            break;
        case Keys::CtrlHome:
            if (date.Month != 1) ChangeMonth(date, 1 - date.Month);
            break;
        case Keys::CtrlEnd:
            if (date.Month != 12) ChangeMonth(date, 12 - date.Month);
            break;
        case Keys::Home:
            DatePicker.MarkCell = static_cast<uint16_t>(FirstWeekday + 1);
            break;
        case Keys::End:
            DatePicker.MarkCell = static_cast<uint16_t>(FirstWeekday + MonthLength);
            break;
        case Keys::CtrlRight: {
            const uint16_t saturday = RowEnd();
            // From cell 10 the mark goes to 14, and from 14 on to 21. If the target cell has no
            // day, the mark stays where it is.
            MoveMarkIfDay(DatePicker.MarkCell == saturday ? saturday + WeekCells : saturday);
            break;
        }
        case Keys::CtrlLeft: {
            const uint16_t saturday = RowEnd();
            MoveMarkIfDay(DatePicker.MarkCell == saturday ? saturday - WeekCells : saturday);
            break;
        }
        case Keys::Enter:
            date.Day = DatePicker.MonthGrid[DatePicker.MarkCell];
            // The weekday is taken from the column, since moving about does not keep
            // date.DayOfWeek up to date.
            date.DayOfWeek = ColumnOf(DatePicker.MarkCell);
            return true;
        case Keys::Esc:
            date = entryDate;
            return true;
        default:
            break;
    }
    return false;
}

bool ShowableMonth(const Date5& date) {
    return date.Year >= FirstYear && date.Year <= LastYear && date.Month >= 1 && date.Month <= 12;
}

// A date the calendar cannot show (no date, or a year or month outside the
// calendar) starts the picker on today, and a today outside the calendar on
// its nearest month; a day of 0 starts on the first.
void StartingDate(Date5& date) {
    if (date.Year == 0 || !ShowableMonth(date)) date = Dates.Today;
    if (!ShowableMonth(date)) {
        date.Year = static_cast<uint16_t>(std::clamp<int>(date.Year, FirstYear, LastYear));
        date.Month = static_cast<uint8_t>(std::clamp<int>(date.Month, 1, 12));
    }
    // Day 0 would put the mark on the empty cell before the first.
    if (date.Day == 0) date.Day = 1;
}

}  // namespace

void StartDatePicker() {
    DatePicker = {};
}

void PickDate(Date5& date, std::string_view title) {
    const Date5 entryDate = date;
    PushTopic(DatePickerTopic);
    StartingDate(date);

    const uint8_t shape = VideoLayer.CursorShape;
    SetCursorShape(HiddenCursor);
    // The cursor position is read in the caller's window, so at the end it is set again only after
    // PopWindow.
    ReadCursor();
    const uint8_t x = VideoLayer.WinX;
    const uint8_t y = VideoLayer.WinY;
    const CountedString<80> savedAttrs = ScreenRegions.SavedAttrs;

    SetRegion(CalendarWindow, true);
    ExchangeRegion(Dates.CalendarImage.data());
    PushWindow(CalendarWindow);
    bool redraw = true;
    if (!title.empty()) {
        std::string line2(MessageLines.NormalSwitch.View());
        line2 += "Select ";
        line2 += title.substr(0, TitleCapacity);
        ShowMessageLines("", line2);
    }

    bool done = false;
    while (!done) {
        if (redraw) {
            DrawMonth(date);
            redraw = false;
        }
        // Keeps date in step with the mark, so that a change of month carries the marked day
        // along.
        date.Day = DatePicker.MonthGrid[DatePicker.MarkCell];
        GotoWin(static_cast<uint8_t>(ColumnOf(DatePicker.MarkCell) * 4 + 2),
                static_cast<uint8_t>(WeekRowOf(DatePicker.MarkCell) + 5));
        HighlightCells(MessageLines.FieldColour, 2);
        CallKeyHook();
        // The highlight comes off before the key moves the mark, while the cursor is still on the
        // same cell.
        RestoreCells();
        done = ActOnKey(date, entryDate);
        if (!done && DatePicker.MonthGrid[DatePicker.MarkCell] == 0) redraw = true;
    }

    SetRegion(CalendarWindow, true);
    ExchangeRegion(Dates.CalendarImage.data());
    ScreenRegions.SavedAttrs = savedAttrs;
    PopTopic();
    PopWindow();
    GotoWin(x, y);
    SetCursorShape(shape);
}

}  // namespace tb
