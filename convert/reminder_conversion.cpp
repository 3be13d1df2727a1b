/*
 * Turns the old reminder file into ReminderRecords by way of a work file that takes its place at
 * the end. ConvertReminderFile opens the old file and asks; on yes it passes the reminders one at
 * a time through ConvertReminder and AccessReminderRecord into ReminderFile. That file and
 * ReminderConversion are state of the whole unit, which StartReminderConversion resets together.
 */
#include "convert/reminder_conversion.h"

#include <array>
#include <cstdint>
#include <string>
#include <type_traits>

#include "convert/phone_conversion.h"
#include "convert/processing_text.h"
#include "core/counted_string.h"
#include "core/unit_state.h"
#include "datafiles/record_access.h"
#include "datafiles/work_file.h"
#include "errors/file_errors.h"
#include "errors/unit_files.h"
#include "layouts/old_reminder_layout.h"
#include "layouts/reminder_record.h"
#include "platform/dos/dos.h"
#include "screen/message_lines.h"
#include "screen/record_progress.h"

namespace tb {

namespace {

platform::DosFile ReminderFile;

[[maybe_unused]] const bool Registered =
    RegisterUnitState("reminder_conversion", ReminderConversion) &&
    RegisterUnitFile("reminder_conversion", "ReminderFile", ReminderFile);

// The text keeps its first 51 characters; the record's bytes past it are 0.
ReminderRecord ConvertReminder(const OldReminderRecord& old) {
    ReminderRecord reminder{};
    reminder.Block0 = old.Block0;
    reminder.Block5 = old.Block5;
    reminder.Byte10 = old.Byte10;
    reminder.Byte11 = old.Byte11;
    reminder.Text.Assign(old.Text.View());
    return reminder;
}

}  // namespace

void AccessReminderRecord(int32_t index, ReminderRecord& record, bool write) {
    AccessRecord(ReminderFile, index, &record, write);
}

void ConvertReminderFile() {
    // Reset ahead of the early returns, so that a missing file or a no leaves 0 and not the count
    // of a previous call.
    ReminderConversion.ReminderCount = 0;
    // Converted by a completed run and not changed since: nothing is left to convert.
    if (platform::LeftByCompletedRun(DataFilePath("TB.RMD"))) return;

    const std::string oldPath = DataFilePath("TB.RMD");
    platform::DosFile oldFile;
    if (!OpenOptionalFile(oldFile, oldPath, OldReminderRecordSize, platform::FileMode::ReadOnly))
        return;

    SetMessageText1("Convert REMINDER File? ");
    SetMessageText2(oldPath);
    ShowMessageLines(MessageLines.MessageText1.View(), MessageLines.MessageText2.View());
    if (!AskYesNo()) {
        platform::CloseFile(oldFile);
        CheckFile(oldFile);
        return;
    }

    platform::AssignFile(ReminderFile, DataFilePath("TEMP.RMD"), ReminderRecordSize);
    platform::CreateFile(ReminderFile);
    CheckFile(ReminderFile);
    SetProcessingText("REMINDER", " files");

    // Only whole records count: 203 bytes at 68 a record are 2, the header and one reminder. An
    // empty file gives -1 below, and the loop then runs zero times.
    const int32_t oldRecords = platform::FileSizeRecords(oldFile);
    CheckFile(oldFile);
    ReminderConversion.ReminderCount = oldRecords - 1;
    for (int32_t k = 0; k < ReminderConversion.ReminderCount; ++k) {
        ShowRecordProgress(k, ReminderConversion.ReminderCount - 1);
        OldReminderRecord old{};
        // Old record 0 is the header, so old record k + 1 becomes new record k: three reminders
        // move from 1 to 3 down to 0 to 2.
        AccessRecord(oldFile, k + 1, &old, false);
        ReminderRecord reminder = ConvertReminder(old);
        AccessReminderRecord(k, reminder, true);
    }

    ReplaceWithWorkFile(oldFile, ReminderFile, oldPath);
}

void StartReminderConversion() {
    ReminderConversion = {};
    ReminderFile = platform::DosFile{};
}

}  // namespace tb
