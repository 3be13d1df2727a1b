/*
 * Splits the old Control.Fil into three places: printer values go to ConfigUnit.Config, the rest
 * of the header to SettingsFile.Settings, and each account to a record of a new Accounts.Fil.
 * ConvertControlFile reads record 0 as the header and stops there if the data set is converted
 * already, so both checks must stay ahead of the first change to shared state. The header move
 * must come before the account loop, because it zeroes the AccountCount that the loop uses as its
 * write position.
 */
#include "convert/control_conversion.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "convert/old_amount.h"
#include "convert/processing_text.h"
#include "core/counted_string.h"
#include "core/date5.h"
#include "core/little_endian.h"
#include "datafiles/account_files.h"
#include "datafiles/category_cache.h"
#include "datafiles/record_access.h"
#include "datafiles/settings_file.h"
#include "errors/file_errors.h"
#include "layouts/account_record.h"
#include "layouts/config_record.h"
#include "layouts/old_control_layout.h"
#include "platform/dos/dos.h"
#include "platform/machine/machine.h"
#include "screen/message_lines.h"
#include "screen/record_progress.h"

namespace tb {

namespace {

// Indexed by the header's port number, so the order matters: 0 is LPT1 and 4 is COM2.
constexpr std::array<std::string_view, 5> PortNames = {"LPT1", "LPT2", "LPT3", "COM1", "COM2"};
// The printer texts of the configuration are used at their full width.
constexpr std::size_t PrinterTextLength = 31;

void ShowProcessingControl() {
    SetProcessingText("CONTROL", " file.");
    ShowMessageLines(MessageLines.MessageText1.View(), MessageLines.PleaseWaitText.View());
}

void StopAsConvertedAlready() {
    SetMessageText1("Convertion of Tallybook' files has been done already");
    ShowMessageLines(MessageLines.MessageText1.View(), "");
    platform::EndProcess(0);
}

// True when Control.Fil, too short for an old header, is the 46 bytes of a
// version-3 settings record: the data set was converted before.
bool IsSettingsFile() {
    platform::DosFile file;
    // A record size of 1 makes the file size below a count of bytes and the read a single byte,
    // the major version.
    platform::AssignFile(file, "Control.Fil", 1);
    platform::OpenFile(file, platform::FileMode::ReadOnly);
    CheckFile(file);
    const int32_t size = platform::FileSizeRecords(file);
    CheckFile(file);
    uint8_t version = 0;
    if (size == SettingsRecordSize) AccessRecord(file, 0, &version, false);
    platform::CloseFile(file);
    CheckFile(file);
    return size == SettingsRecordSize && version == DataVersionMajor;
}

// The start text keeps what the field held past the copied characters.
void MovePrinterSettings(const OldControlHeader& header) {
    ConfigUnit.Config.StartListingCodes.Assign(header.PrinterStartText.View());
    // Assign leaves a shorter length. Raising it to 31 uncovers the earlier characters again: "x"
    // over "abc..." reads "xbc...".
    ConfigUnit.Config.StartListingCodes.SetLength(PrinterTextLength);

    // Blanked first so that a short name is followed by spaces, not by the tail of an earlier
    // path. A port of 5 or more leaves all 31 characters blank.
    ConfigUnit.Config.PrinterFileName.Chars.fill(' ');
    const uint16_t port = header.PrinterPort.Get();
    if (port < PortNames.size()) ConfigUnit.Config.PrinterFileName.Assign(PortNames[port]);
    ConfigUnit.Config.PrinterFileName.SetLength(PrinterTextLength);

    ConfigUnit.Config.PauseBetweenPages = header.PauseBetweenPages;
    ConfigUnit.Config.SupportFormfeed = header.SupportFormfeed;
    ConfigUnit.Config.CarriedOption = header.CarriedOption;
}

// Bytes 8 and 16 and the third date keep their values.
void MoveHeaderSettings(const OldControlHeader& header) {
    SettingsFile.Settings.VersionMajor = DataVersionMajor;
    SettingsFile.Settings.VersionMinor = DataVersionMinor;
    SettingsFile.Settings.CurrentAccount = header.CurrentAccount;
    SettingsFile.Settings.FiscalYearStart = header.FiscalYearStart;
    SettingsFile.Settings.SecondDate = header.SecondDate;
    SettingsFile.Settings.Byte14 = header.Byte62;
    // Filled by the bills conversion when it runs.
    SettingsFile.Settings.BillsByte = 0;
    SettingsFile.Settings.BillsBlock.fill(0);
    AccountFiles.AccountCount = 0;
    CategoryCacheUnit.CategoryCount = 0;
}

AccountRecord ConvertAccount(const OldAccountRecord& old) {
    // Zeroed so that characters past a short name or number are written as zeros. The old Byte41
    // is not carried over, which moves the later fields: old Byte45 becomes Byte44.
    AccountRecord account{};
    account.Name.Assign(old.Name.View());
    account.Number.Assign(old.Number.View());
    account.FileNumber = old.FileNumber;
    account.Byte39 = old.Byte39;
    account.Byte40 = old.Byte40;
    account.RecordCount = old.RecordCount;
    account.AccountType = old.AccountType;
    account.Byte44 = old.Byte45;
    account.Word45 = old.Word46;
    account.Balance = OldAmountToReal6(old.Balance);
    account.CurrentRecord = old.CurrentRecord;
    account.TopRecord = old.TopRecord;
    account.BottomRecord = old.BottomRecord;
    account.Byte59 = old.Byte64;
    return account;
}

}  // namespace

void ConvertControlFile() {
    ShowProcessingControl();

    platform::DosFile oldFile;
    platform::AssignFile(oldFile, "Control.Fil", OldControlRecordSize);
    platform::OpenFile(oldFile, platform::FileMode::ReadOnly);
    CheckFile(oldFile);
    const int32_t oldRecords = platform::FileSizeRecords(oldFile);
    CheckFile(oldFile);
    // A 46-byte file holds no whole 65-byte record, so it counts as 0 here. Any other short file
    // goes on to the header read, which ends in the file error.
    if (oldRecords == 0 && IsSettingsFile()) StopAsConvertedAlready();
    OldControlHeader header{};
    AccessRecord(oldFile, 0, &header, false);
    if (header.DataVersion == DataVersionMajor) StopAsConvertedAlready();

    MovePrinterSettings(header);
    MoveHeaderSettings(header);

    platform::DosFile accounts;
    platform::AssignFile(accounts, "Accounts.Fil", AccountRecordSize);
    platform::CreateFile(accounts);
    CheckFile(accounts);
    // RecordTotal includes the header's records: a total of 5 gives last = 4 and one account. A
    // total of 4 or less, or a negative one, skips the loop.
    const int32_t last = header.RecordTotal.Get() - 1;
    for (int32_t k = FirstOldAccount; k <= last; ++k) {
        ShowRecordProgress(k, last);
        OldAccountRecord old{};
        AccessRecord(oldFile, k, &old, false);
        AccountRecord account = ConvertAccount(old);
        // AccountCount is both position and count: old record 4 goes to 0, record 5 to 1. It is
        // raised after the write, so it counts finished records.
        AccessRecord(accounts, AccountFiles.AccountCount, &account, true);
        ++AccountFiles.AccountCount;
    }

    platform::CloseFile(oldFile);
    CheckFile(oldFile);
    platform::CloseFile(accounts);
    CheckFile(accounts);
}

}  // namespace tb
