/*
 * Opens and closes the account list, one account's register and the category list, with a flag for
 * each that tells the close routines whether there is anything to do. Opening the account list
 * builds the index from file number to record, through which OpenRegister loads the account's
 * record and CloseRegister writes it back. The account list must therefore be open before a
 * register is opened and stay open until the register is closed.
 */
#include "datafiles/account_files.h"

#include "core/unit_state.h"

#include "datafiles/category_cache.h"
#include "datafiles/record_access.h"
#include "datafiles/settings_file.h"
#include "datafiles/summary_files.h"
#include "errors/file_errors.h"
#include "input/number_format.h"

namespace tb {

platform::DosFile AccountsFile;
platform::DosFile RegisterFile;

namespace {

// Each call returns true, so the && chain runs all three registrations during static
// initialisation.
[[maybe_unused]] const bool Registered =
    RegisterUnitState("account_files", AccountFiles) &&
    RegisterUnitFile("account_files", "AccountsFile", AccountsFile) &&
    RegisterUnitFile("account_files", "RegisterFile", RegisterFile);

// The record index of an account by file number; -1 for none or for a
// number outside 1 to 255.
int32_t AccountIndexOf(int fileNumber) {
    // Keeps the lookup inside the array and treats 0 as no account.
    if (fileNumber < 1 || fileNumber > MaxFileNumber) return -1;
    return AccountIndex[fileNumber];
}

}  // namespace

void AccessAccountRecord(int32_t index, AccountRecord& record, bool write) {
    AccessRecord(AccountsFile, index, &record, write);
}

void AccessRegisterRecord(platform::DosFile& file, int32_t index, RegisterRecord& record,
                          bool write) {
    AccessRecord(file, index, &record, write);
}

void OpenAccountList() {
    platform::AssignFile(AccountsFile, "Accounts.Fil", AccountRecordSize);
    platform::OpenFile(AccountsFile, platform::FileMode::ReadWrite);
    CheckFile(AccountsFile);
    AccountListOpen = true;
    BuildAccountIndex();
}

void BuildAccountIndex() {
    AccountIndex.fill(-1);
    AccountCount = platform::FileSizeRecords(AccountsFile);
    CheckFile(AccountsFile);
    for (int32_t k = 0; k < AccountCount; ++k) {
        AccountRecord account{};
        AccessAccountRecord(k, account, false);
        // Tested for each record, so the first non-zero number is taken: for file numbers 0, 255
        // the setting is still 0 after record 0 and becomes 255 at record 1.
        if (Settings.CurrentAccount == 0) Settings.CurrentAccount = account.FileNumber;
        // A later record with the same number replaces the earlier one: 7, 3, 7 leaves entry 7 at
        // record 2.
        if (account.FileNumber != 0) AccountIndex[account.FileNumber] = k;
    }
}

void CloseAccountList() {
    if (!AccountListOpen) return;
    // Cleared before the close, so a further call returns at once whatever the close reports.
    AccountListOpen = false;
    platform::CloseFile(AccountsFile);
    CheckFile(AccountsFile);
}

void SetRegisterFileName(int fileNumber) {
    RegisterFileName.Assign("Account.");
    RegisterFileName.Append(IntToText(static_cast<int16_t>(fileNumber), '0', 3));
}

void OpenRegister(int fileNumber) {
    // Stays false until every step is done, so that CloseRegister cannot write back a half-loaded
    // account. The record of an account loaded earlier is overwritten here without being saved;
    // CloseRegister has to come first.
    RegisterOpen = false;
    AccessAccountRecord(AccountIndexOf(fileNumber), CurrentAccountRecord, false);
    SetRegisterFileName(fileNumber);
    platform::AssignFile(RegisterFile, RegisterFileName.View(), RegisterRecordSize);
    CheckFile(RegisterFile);
    platform::OpenFile(RegisterFile, platform::FileMode::ReadWrite);
    CheckFile(RegisterFile);
    RegisterRecordCount = platform::FileSizeRecords(RegisterFile);
    CheckFile(RegisterFile);
    // The record keeps the count in 16 bits, as the file layout does.
    CurrentAccountRecord.RecordCount = static_cast<int16_t>(RegisterRecordCount);
    // Records count from 0, so with 30 records a BottomRecord of 29 is still inside and 30 is past
    // the end. An empty register always resets. BottomRecord itself is left as it was.
    if (CurrentAccountRecord.BottomRecord >= RegisterRecordCount) {
        CurrentAccountRecord.TopRecord = 0;
        CurrentAccountRecord.CurrentRecord = 0;
    }
    RegisterOpen = true;
}

void CloseRegister() {
    if (!RegisterOpen) return;
    RegisterOpen = false;
    // Saves the refreshed count and the view position. The index is looked up by the file number
    // in the record, so that field must not change while the register is open.
    AccessAccountRecord(AccountIndexOf(CurrentAccountRecord.FileNumber), CurrentAccountRecord,
                        true);
    platform::CloseFile(RegisterFile);
    CheckFile(RegisterFile);
}

void OpenCategoryList() {
    CategoryFileOpen = false;
    platform::AssignFile(CategoryFile, "Category.Fil", CategoryRecordSize);
    platform::OpenFile(CategoryFile, platform::FileMode::ReadWrite);
    CheckFile(CategoryFile);
    CategoryCount = platform::FileSizeRecords(CategoryFile);
    CheckFile(CategoryFile);
    // Needs CategoryCount, which bounds its loops. It reads the file only when the cache is empty;
    // otherwise it rebuilds the lookup tables from the cached records.
    LoadCategoryIndex();
    OpenSummaryFiles();
    CategoryFileOpen = true;
}

void MarkDataFilesClosed() {
    // Only lowers the flags: no file is closed and nothing is written. A close routine called
    // afterwards returns at its flag, so unsaved changes to the account record or the category
    // cache are not written.
    AccountListOpen = false;
    RegisterOpen = false;
    CategoryFileOpen = false;
    SummaryFilesOpen = false;
}

void StartAccountFiles() {
    // Assigned through the instance, so references such as AccountCount stay bound and read the
    // reset values.
    AccountFiles = {};
    AccountsFile = platform::DosFile{};
    RegisterFile = platform::DosFile{};
}

}  // namespace tb
