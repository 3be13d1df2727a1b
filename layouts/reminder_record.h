// One reminder of the reminder file TB.RMD: 64 bytes, no gaps.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "core/counted_string.h"
#include "core/date5.h"

namespace tb {

constexpr int ReminderBlockSize = 5;

struct ReminderRecord {
    Date5 Block0;  // the writer and the suite keep dates here
    Date5 Block5;
    uint8_t Byte10;
    uint8_t Byte11;
    CountedString<51> Text;
};

constexpr int ReminderRecordSize = 64;
static_assert(sizeof(ReminderRecord) == ReminderRecordSize);
static_assert(std::is_trivially_copyable_v<ReminderRecord>);

}  // namespace tb
