// The conversion of the reminder list TB.RMD in the data directory, which
// the earlier version began with a header record and kept in 68-byte
// records with a longer text.
#pragma once

#include <cstdint>

#include "layouts/reminder_record.h"

namespace tb {

// The unit's state (its file apart), assigned whole by
// StartReminderConversion.
struct ReminderConversionState {
    // The number of reminders the old file held (its records less the
    // header; -1 for an empty file); 0 until the file is measured.
    int32_t ReminderCount = 0;
    bool operator==(const ReminderConversionState&) const = default;
};
inline ReminderConversionState ReminderConversion;

// No reminders counted, the reminder file closed.
void StartReminderConversion();

// Asks whether to convert the reminder file and, on yes, writes the
// reminders as ReminderRecords to the work file TEMP.RMD, erases TB.RMD and
// gives the work file its name. A missing TB.RMD is no error: nothing is
// asked and nothing changes. The old file is erased only once every
// reminder is written and the work file is closed.
void ConvertReminderFile();

// Reads record index of the open new reminder file into record or, when
// write is true, writes it there; checks the file.
void AccessReminderRecord(int32_t index, ReminderRecord& record, bool write);

}  // namespace tb
