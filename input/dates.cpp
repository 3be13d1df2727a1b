/*
 * Fills a date from the machine's clock, validates dates and finds their weekday, writes them as
 * short texts and builds the calendar's image in memory. InitCalendar is the start-up step: it
 * resets Dates, takes today and has BuildCalendarWindow set the window's place and the image.
 * CheckDate and DateToText do not use Dates, so they work before it.
 */
#include "input/dates.h"

#include "core/unit_state.h"
#include "input/number_format.h"
#include "platform/machine/machine.h"
#include "screen/video.h"

namespace tb {

namespace {
[[maybe_unused]] const bool Registered = RegisterUnitState("dates", Dates);
}  // namespace

const std::array<std::string_view, 13> MonthAbbrevs{"",    "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Padded to the length of September, so that a title keeps its width when the month changes; entry
// 0 is a filler, as months count from 1.
const std::array<std::string_view, 13> MonthNames{
    "",          "January  ", "February ", "March    ", "April    ", "May      ", "June     ",
    "July     ", "August   ", "September", "October  ", "November ", "December "};
const std::array<std::string_view, 7> DayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

void GetToday(Date5& date) {
    // One reading for the four fields, so a midnight between them cannot mix two days.
    platform::DateTime now = platform::TheMachine().Now();
    date.Year = now.Year;
    date.Month = now.Month;
    date.Day = now.Day;
    date.DayOfWeek = now.DayOfWeek;
}

void CheckDate(Date5& date, uint8_t& daysInMonth, uint8_t& error) {
    error = 0;
    int year = date.Year;
    if (year < 1980 || year > 2099) {
        error = 1;
        return;
    }
    if (date.Month < 1 || date.Month > 12) {
        error = 2;
        return;
    }
    // Set before the day is tested, so a caller also learns the length when the day is wrong: 29
    // February 2099 gives error 3 and 28. With error 1 or 2 the caller's value stays.
    daysInMonth = static_cast<uint8_t>(DaysInMonth(year, date.Month));
    if (!IsValidDate(year, date.Month, date.Day)) {
        error = 3;
        return;
    }
    date.DayOfWeek = Weekday(year, date.Month, date.Day);
}

std::string DateToText(const Date5& date, uint8_t format) {
    if (format > 2) return "**/***/**";
    std::string day = IntToText(date.Day, '0', 2) + "/";
    std::string month;
    if (format == 2) {
        // Month 13 would lie past the table and month 0 would give an empty name; the stars keep
        // nine characters.
        month = date.Month >= 1 && date.Month <= 12 ? std::string(MonthAbbrevs[date.Month]) : "***";
    } else {
        month = IntToText(date.Month, '0', 2);
    }
    month += "/";
    std::string year = IntToText(static_cast<int16_t>(date.Year % 100), '0', 2);
    switch (format) {
        case 0:
            return month + day + year + " ";
        case 1:
            return day + month + year + " ";
        default:
            return day + month + year;
    }
}

void BuildCalendarWindow(uint8_t frameAttr, uint8_t textAttr, uint8_t left, uint8_t top) {
    Dates.CalendarFrameAttr = frameAttr;
    Dates.CalendarTextAttr = textAttr;
    // Both corners are inside the window: from 48 and 2 it reaches 75 and 11, 28 columns by 10
    // rows, with the frame one cell outside.
    SetWindowRect(CalendarWindow,
                  {left, top, static_cast<uint8_t>(left + 27), static_cast<uint8_t>(top + 9)});
    const std::string line(28, '\xCD');
    const std::string blank(28, ' ');
    const std::string rows[CalendarRows] = {
        "\xD5" + line + "\xB8",  "\xB3" + blank + "\xB3",
        "\xC6" + line + "\xB5",  "\xB3 Su  Mo  Tu  We  Th  Fr  Sa \xB3",
        "\xC6" + line + "\xB5",  "\xB3" + blank + "\xB3",
        "\xB3" + blank + "\xB3", "\xB3" + blank + "\xB3",
        "\xB3" + blank + "\xB3", "\xB3" + blank + "\xB3",
        "\xB3" + blank + "\xB3", "\xD4" + line + "\xBE",
    };
    for (int r = 0; r < CalendarRows; ++r) {
        bool frameRow = r == 0 || r == 2 || r == 4 || r == 11;
        for (int c = 0; c < CalendarCols; ++c) {
            bool frame = frameRow || c == 0 || c == CalendarCols - 1;
            size_t cell = static_cast<size_t>((r * CalendarCols + c) * 2);
            Dates.CalendarImage[cell] = static_cast<uint8_t>(rows[r][static_cast<size_t>(c)]);
            Dates.CalendarImage[cell + 1] =
                frame ? Dates.CalendarFrameAttr : Dates.CalendarTextAttr;
        }
    }
}

void InitCalendar() {
    Dates = {};
    GetToday(Dates.Today);
    BuildCalendarWindow(112, 7, 48, 2);
}

}  // namespace tb
