// The 5-byte date record, as the system's date query gives it. All zero
// bytes mean no date.
#pragma once

#include <cstdint>

#include "core/little_endian.h"

namespace tb {

struct Date5 {
    LeU16 Year;  // the full year, for example 1989
    uint8_t Month{};
    uint8_t Day{};
    uint8_t DayOfWeek{};  // 0 = Sunday ... 6 = Saturday
    bool operator==(const Date5&) const = default;
};

static_assert(sizeof(Date5) == 5);

}  // namespace tb
