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
#include "datafiles/account_record.h"
#include "datafiles/category_cache.h"
#include "tools/config_record.h"
#include "datafiles/record_access.h"
#include "datafiles/settings_file.h"
#include "errors/file_errors.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "screen/message_lines.h"
#include "screen/record_progress.h"

namespace tb {

namespace {

constexpr uint16_t OldControlRecordSize = 65;
// Records 1 to 3 hold nothing the conversion reads; the accounts follow.
constexpr int32_t FirstOldAccount = 4;

// Record 0 of the old file; the header fills its first 63 bytes.
struct OldControlHeader {
    uint8_t DataVersion;
    uint8_t Byte1;
    LeU16 PrinterPort;  // 0 LPT1, 1 LPT2, 2 LPT3, 3 COM1, 4 COM2
    CountedString<40> PrinterStartText;
    uint8_t PauseBetweenPages;
    uint8_t CurrentAccount;
    uint8_t SupportFormfeed;
    uint8_t CarriedOption;
    Date5 FiscalYearStart;
    Date5 SecondDate;
    LeI16 RecordTotal;  // records in the file, the header records included
    uint8_t Byte61;
    uint8_t Byte62;
    std::array<uint8_t, 2> Unused63;
};

static_assert(sizeof(OldControlHeader) == OldControlRecordSize);
static_assert(offsetof(OldControlHeader, PauseBetweenPages) == 45);
static_assert(offsetof(OldControlHeader, FiscalYearStart) == 49);
static_assert(offsetof(OldControlHeader, RecordTotal) == 59);
static_assert(offsetof(OldControlHeader, Byte62) == 62);

struct OldAccountRecord {
    CountedString<20> Name;
    CountedString<16> Number;
    uint8_t FileNumber;
    uint8_t Byte39;
    uint8_t Byte40;
    uint8_t Byte41;  // dropped by the conversion
    LeI16 RecordCount;
    uint8_t AccountType;
    uint8_t Byte45;
    LeU16 Word46;
    OldAmount Balance;
    LeI16 CurrentRecord;
    LeI16 TopRecord;
    LeI16 BottomRecord;
    uint8_t Byte64;
};

static_assert(sizeof(OldAccountRecord) == OldControlRecordSize);
static_assert(offsetof(OldAccountRecord, RecordCount) == 42);
static_assert(offsetof(OldAccountRecord, Balance) == 48);
static_assert(offsetof(OldAccountRecord, Byte64) == 64);
static_assert(std::is_trivially_copyable_v<OldAccountRecord>);

constexpr std::array<std::string_view, 5> PortNames = {"LPT1", "LPT2", "LPT3", "COM1", "COM2"};
// The printer texts of the configuration are used at their full width.
constexpr std::size_t PrinterTextLength = 31;

void ShowProcessingControl() {
    SetProcessingText("CONTROL", " file.");
    ShowMessageLines(MessageText1.View(), PleaseWaitText.View());
}

void StopAsConvertedAlready() {
    MessageText1.Assign("Convertion of Tallybook' files has been done already");
    ShowMessageLines(MessageText1.View(), "");
    platform::EndProcess(0);
}

// True when Control.Fil, too short for an old header, is the 46 bytes of a
// version-3 settings record: the data set was converted before.
bool IsSettingsFile() {
    platform::DosFile file;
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
    Config.StartListingCodes.Assign(header.PrinterStartText.View());
    Config.StartListingCodes.SetLength(PrinterTextLength);

    Config.PrinterFileName.Chars.fill(' ');
    const uint16_t port = header.PrinterPort.Get();
    if (port < PortNames.size()) Config.PrinterFileName.Assign(PortNames[port]);
    Config.PrinterFileName.SetLength(PrinterTextLength);

    Config.PauseBetweenPages = header.PauseBetweenPages;
    Config.SupportFormfeed = header.SupportFormfeed;
    Config.CarriedOption = header.CarriedOption;
}

// Bytes 8 and 16 and the third date keep their values.
void MoveHeaderSettings(const OldControlHeader& header) {
    Settings.VersionMajor = DataVersionMajor;
    Settings.VersionMinor = DataVersionMinor;
    Settings.CurrentAccount = header.CurrentAccount;
    Settings.FiscalYearStart = header.FiscalYearStart;
    Settings.SecondDate = header.SecondDate;
    Settings.Byte14 = header.Byte62;
    // Filled by the bills conversion when it runs.
    Settings.BillsByte = 0;
    Settings.BillsBlock.fill(0);
    AccountCount = 0;
    CategoryCount = 0;
}

AccountRecord ConvertAccount(const OldAccountRecord& old) {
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
    const int32_t last = header.RecordTotal.Get() - 1;
    for (int32_t k = FirstOldAccount; k <= last; ++k) {
        ShowRecordProgress(k, last);
        OldAccountRecord old{};
        AccessRecord(oldFile, k, &old, false);
        AccountRecord account = ConvertAccount(old);
        AccessRecord(accounts, AccountCount, &account, true);
        ++AccountCount;
    }

    platform::CloseFile(oldFile);
    CheckFile(oldFile);
    platform::CloseFile(accounts);
    CheckFile(accounts);
}

}  // namespace tb
