// The date services: today's date, date validation with the weekday, the
// nine-character date texts, the month and day names, and the calendar
// window's image.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/calendar.h"
#include "core/date5.h"

namespace tb {

constexpr int CalendarRows = 12;
constexpr int CalendarCols = 30;
constexpr uint16_t CalendarWindow = 5;

// The unit's state, assigned whole by InitCalendar.
struct DatesState {
    Date5 Today{};
    uint8_t CalendarFrameAttr = 112;
    uint8_t CalendarTextAttr = 7;
    // Rows of 30 cells, each cell a character then its attribute.
    std::array<uint8_t, CalendarRows * CalendarCols * 2> CalendarImage{};
    bool operator==(const DatesState&) const = default;
};
inline DatesState Dates;

extern const std::array<std::string_view, 13> MonthAbbrevs;
extern const std::array<std::string_view, 13> MonthNames;
extern const std::array<std::string_view, 7> DayNames;  // 0 = Sunday

void GetToday(Date5& date);
// Validates a date of 1980 to 2099. error: 0 valid, 1 year, 2 month, 3 day.
// A valid date gets its DayOfWeek; daysInMonth is set once the month is valid.
void CheckDate(Date5& date, uint8_t& daysInMonth, uint8_t& error);
// Format 0 "12/21/89 ", 1 "21/12/89 ", 2 "21/Dec/89"; others "**/***/**".
std::string DateToText(const Date5& date, uint8_t format);
void BuildCalendarWindow(uint8_t frameAttr, uint8_t textAttr, uint8_t left, uint8_t top);
void InitCalendar();

}  // namespace tb
