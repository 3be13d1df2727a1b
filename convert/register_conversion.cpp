/*
 * Rewrites the registers of the listed accounts one at a time: ConvertAccountRegisters walks the
 * file numbers, and ConvertRegister builds a complete Temp.acc before ReplaceWithWorkFile puts it
 * in place. AccountFiles is the shared state, giving each account's place in the list and the
 * current register's name, so SetRegisterFileName has to run before that name is shown, opened or
 * replaced.
 */
#include "convert/register_conversion.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "convert/old_amount.h"
#include "core/counted_string.h"
#include "core/date5.h"
#include "datafiles/account_files.h"
#include "datafiles/record_access.h"
#include "datafiles/work_file.h"
#include "errors/file_errors.h"
#include "layouts/old_register_layout.h"
#include "layouts/register_record.h"
#include "platform/dos/dos.h"
#include "screen/message_lines.h"
#include "screen/record_progress.h"

namespace tb {

namespace {

// Fills entry, all zeros, from old.
void ConvertEntry(const OldRegisterRecord& old, RegisterRecord& entry) {
    entry.Date = old.Date;
    entry.Description.AssignZeroPadded(old.Description);
    entry.CategoryCode = old.CategoryCode;
    entry.CategorySub = old.CategorySub;
    ConvertOldAmount(old.Amount, entry.Amount);
    ConvertOldAmount(old.Balance, entry.Balance);
    entry.Byte55 = old.Byte63;
    entry.Byte56 = old.Byte64;
}

// Converts the register of the file number into Temp.acc and puts it in the
// old file's place. The old file goes only once every entry is written.
void ConvertRegister(int fileNumber) {
    platform::DosFile converted;
    platform::AssignFile(converted, "Temp.acc", RegisterRecordSize);
    CheckFile(converted);
    // Created before the old register is opened, so a missing register ends the run with an empty
    // Temp.acc left behind.
    platform::CreateFile(converted);
    CheckFile(converted);

    AccountRecord account{};
    AccessAccountRecord(AccountFiles.AccountIndex[fileNumber], account, false);
    SetRegisterFileName(fileNumber);
    SetAccountMessage(account, "  File: ", AccountFiles.RegisterFileName.View());

    platform::DosFile old;
    platform::AssignFile(old, AccountFiles.RegisterFileName.View(), OldRegisterRecordSize);
    CheckFile(old);
    platform::OpenFile(old, platform::FileMode::ReadOnly);
    CheckFile(old);
    const int32_t count = platform::FileSizeRecords(old);
    CheckFile(old);

    // The index is 32 bits wide, as a register may hold more than 32767 entries. An empty one
    // skips the loop and is still replaced, by an empty file.
    for (int32_t j = 0; j < count; ++j) {
        ShowRecordProgress(j, count - 1);
        // oldEntry may refer to spare, so spare has to live until the entry is written.
        OldRegisterRecord spare;
        const OldRegisterRecord& oldEntry = RecordToRead(old, j, spare);
        WriteBuiltRecord<RegisterRecord>(
            converted, j, [&oldEntry](RegisterRecord& entry) { ConvertEntry(oldEntry, entry); });
    }

    ReplaceWithWorkFile(old, converted, AccountFiles.RegisterFileName.View());
}

}  // namespace

void SetAccountMessage(const AccountRecord& account, std::string_view joint,
                       std::string_view subject) {
    std::string text(MessageLines.NormalSwitch.View());
    text += "Processing Account: ";
    text += MessageLines.HighlightSwitch.View();
    text += account.Name.View();
    text += MessageLines.NormalSwitch.View();
    text += joint;
    text += MessageLines.HighlightSwitch.View();
    text += subject;
    SetMessageText1(text);
}

void ConvertAccountRegisters() {
    OpenAccountList();
    for (int f = 1; f <= MaxFileNumber; ++f) {
        // An index of -1 marks a file number that no listed account uses; a register file with
        // that number is left alone.
        if (AccountFiles.AccountIndex[f] != -1) ConvertRegister(f);
    }
}

}  // namespace tb
