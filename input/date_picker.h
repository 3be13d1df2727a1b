// The date picker: a month calendar in the calendar window on which the
// user marks a day with the cursor keys, paging through months and years.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/date5.h"

namespace tb {

constexpr int MonthGridCells = 43;

// The unit's state, assigned whole by StartDatePicker.
struct DatePickerState {
    uint16_t MarkCell = 0;
    // Cells 1 to 42: six week rows of seven days, Sunday first; 0 for an
    // empty cell. Cell 0 is always empty: the mark goes there to leave the
    // month.
    std::array<uint8_t, MonthGridCells> MonthGrid{};
    // The month on screen: the weekday of its first day and its length.
    uint8_t FirstWeekday = 0;
    uint8_t MonthLength = 0;
    bool operator==(const DatePickerState&) const = default;
};
inline DatePickerState DatePicker;

// No month on the grid and no day marked.
void StartDatePicker();

// Lets the user pick a date, starting on date (on Today when its Year is
// 0). Enter takes the marked day, with its DayOfWeek; Esc gives the date
// back as it came. Key tells which ended it. A non-empty title shows
// "Select " and the title on message line 2, line 1 cleared.
void PickDate(Date5& date, std::string_view title);

}  // namespace tb
