// A reminder of the earlier TB.RMD: 68 bytes; record 0 is a header that
// nothing reads.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "core/counted_string.h"
#include "core/date5.h"
#include "layouts/reminder_record.h"

namespace tb {

constexpr uint16_t OldReminderRecordSize = 68;

struct OldReminderRecord {
    Date5 Block0;  // the writer and the suite keep dates here
    Date5 Block5;
    uint8_t Byte10;
    uint8_t Byte11;
    CountedString<55> Text;
};

static_assert(sizeof(OldReminderRecord) == OldReminderRecordSize);
static_assert(std::is_trivially_copyable_v<OldReminderRecord>);

}  // namespace tb
