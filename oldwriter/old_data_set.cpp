#include "oldwriter/old_data_set.h"
#include "platform/ascii_case.h"

#include <algorithm>
#include <utility>

namespace tb::oldwriter {

AmountField::AmountField(const char* decimal) : AmountField(std::string_view(decimal)) {}

AmountField::AmountField(const std::string& decimal) : AmountField(std::string_view(decimal)) {}

AmountField::AmountField(std::string_view decimal) {
    const std::optional<OldAmountBytes> bytes = EncodeOldAmount(decimal);
    Valid = bytes.has_value();
    if (bytes) Bytes = *bytes;
}

std::optional<uint8_t> StoredDayOfWeek(const DateField& date) {
    if (date.DayOfWeek) return date.DayOfWeek;
    if (date.Year == 0 && date.Month == 0 && date.Day == 0) return 0;
    static constexpr int DaysIn[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int year = date.Year;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (year < 1 || date.Month < 1 || date.Month > 12 || date.Day < 1 ||
        date.Day > DaysIn[date.Month - 1] || (date.Month == 2 && !leap && date.Day == 29)) {
        return std::nullopt;
    }
    // Sakamoto's method: day 0 is Sunday, as the system's date query counts.
    static constexpr int MonthOffset[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    const int y = date.Month < 3 ? year - 1 : year;
    return static_cast<uint8_t>(
        (y + y / 4 - y / 100 + y / 400 + MonthOffset[date.Month - 1] + date.Day) % 7);
}

bool SameFileName(std::string_view a, std::string_view b) {
    return SameIgnoringCase(a, b);
}

OldCategory MainCategory(uint8_t code, std::string name, uint8_t subCount, uint8_t attribute) {
    return {
        .Kind = 0, .Code = code, .Name = std::move(name), .Byte23 = attribute, .Byte24 = subCount};
}

OldCategory SubCategory(uint8_t code, uint8_t number, std::string name, uint8_t attribute,
                        uint8_t byte25) {
    return {.Kind = 1,
            .Code = code,
            .Name = std::move(name),
            .Byte23 = number,
            .Byte24 = attribute,
            .Byte25 = byte25};
}

}  // namespace tb::oldwriter
