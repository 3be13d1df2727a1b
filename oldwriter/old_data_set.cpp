/*
 * Supplies the conversions and defaults behind the plain structs of a data set: amounts from text,
 * the stored day of the week, file name comparison and category records. Bad input raises no error
 * here; it is passed on as an invalid flag or an empty result.
 */
#include "oldwriter/old_data_set.h"
#include "core/calendar.h"
#include "platform/ascii_case.h"

#include <algorithm>
#include <utility>

namespace tb::oldwriter {

AmountField::AmountField(const char* decimal) : AmountField(std::string_view(decimal)) {}

AmountField::AmountField(const std::string& decimal) : AmountField(std::string_view(decimal)) {}

AmountField::AmountField(std::string_view decimal) {
    const std::optional<OldAmountBytes> bytes = EncodeOldAmount(decimal);
    Valid = bytes.has_value();
    // Refused text leaves Bytes at zero, so only Valid tells it from a real zero amount.
    if (bytes) Bytes = *bytes;
}

std::optional<uint8_t> StoredDayOfWeek(const DateField& date) {
    // A given day wins before any check, which lets a fixture store an impossible date or a wrong
    // weekday.
    if (date.DayOfWeek) return date.DayOfWeek;
    if (date.Year == 0 && date.Month == 0 && date.Day == 0) return 0;
    const int year = date.Year;
    // A partly zero date, such as year 0 with month 5, ends here and not as "no date".
    if (year < 1 || !IsValidDate(year, date.Month, date.Day)) return std::nullopt;
    return Weekday(year, date.Month, date.Day);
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
    // Byte23 holds the number here but the attribute in a main category.
    return {.Kind = 1,
            .Code = code,
            .Name = std::move(name),
            .Byte23 = number,
            .Byte24 = attribute,
            .Byte25 = byte25};
}

}  // namespace tb::oldwriter
