/*
 * Opens, indexes and closes the account list and the one register in use, and opens the category
 * list. The index built along with the account list turns a file number into a record index.
 * Opening and closing a register both go through it, so the list must be open first and stay open
 * until the register is closed.
 */
#include "datafiles/account_files.h"

#include "core/unit_state.h"
#include "errors/unit_files.h"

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

// The registrations run while this constant is initialized. It stands below the two files so that
// they are constructed by then, and a false result skips the calls after it.
[[maybe_unused]] const bool Registered =
    RegisterUnitState("account_files", AccountFiles) &&
    RegisterUnitFile("account_files", "AccountsFile", AccountsFile) &&
    RegisterUnitFile("account_files", "RegisterFile", RegisterFile);

// The record index of an account by file number; -1 for none or for a
// number outside 1 to 255.
int32_t AccountIndexOf(int fileNumber) {
    if (fileNumber < 1 || fileNumber > MaxFileNumber) return -1;
    return AccountFiles.AccountIndex[fileNumber];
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
    AccountFiles.AccountListOpen = true;
    BuildAccountIndex();
}

void BuildAccountIndex() {
    // Clearing first drops the accounts of a list opened earlier, whose numbers may not occur in
    // this one.
    AccountFiles.AccountIndex.fill(-1);
    AccountFiles.AccountCount = platform::FileSizeRecords(AccountsFile);
    CheckFile(AccountsFile);
    for (int32_t k = 0; k < AccountFiles.AccountCount; ++k) {
        AccountRecord account{};
        AccessAccountRecord(k, account, false);
        // Tested for each record, so a leading account with number 0 is passed over: numbers 0,
        // 255 give 255.
        if (SettingsFile.Settings.CurrentAccount == 0)
            SettingsFile.Settings.CurrentAccount = account.FileNumber;
        if (account.FileNumber != 0) AccountFiles.AccountIndex[account.FileNumber] = k;
    }
}

void CloseAccountList() {
    if (!AccountFiles.AccountListOpen) return;
    AccountFiles.AccountListOpen = false;
    platform::CloseFile(AccountsFile);
    CheckFile(AccountsFile);
}

void SetRegisterFileName(int fileNumber) {
    AccountFiles.RegisterFileName.Assign("Account.");
    AccountFiles.RegisterFileName.Append(IntToText(static_cast<int16_t>(fileNumber), '0', 3));
}

void OpenRegister(int fileNumber) {
    // Stays false until everything has succeeded, so CloseRegister cannot write back a half-loaded
    // account record.
    AccountFiles.RegisterOpen = false;
    AccessAccountRecord(AccountIndexOf(fileNumber), AccountFiles.CurrentAccountRecord, false);
    SetRegisterFileName(fileNumber);
    platform::AssignFile(RegisterFile, AccountFiles.RegisterFileName.View(), RegisterRecordSize);
    CheckFile(RegisterFile);
    platform::OpenFile(RegisterFile, platform::FileMode::ReadWrite);
    CheckFile(RegisterFile);
    AccountFiles.RegisterRecordCount = platform::FileSizeRecords(RegisterFile);
    CheckFile(RegisterFile);
    // The record keeps the count in 16 bits, as the file layout does.
    AccountFiles.CurrentAccountRecord.RecordCount =
        static_cast<int16_t>(AccountFiles.RegisterRecordCount);
    // Record indexes start at 0: with 30 records a BottomRecord of 29 is kept and 30 resets the
    // view. An empty register always resets it when BottomRecord is 0. BottomRecord itself is left
    // as it was.
    if (AccountFiles.CurrentAccountRecord.BottomRecord >= AccountFiles.RegisterRecordCount) {
        AccountFiles.CurrentAccountRecord.TopRecord = 0;
        AccountFiles.CurrentAccountRecord.CurrentRecord = 0;
    }
    AccountFiles.RegisterOpen = true;
}

void CloseRegister() {
    if (!AccountFiles.RegisterOpen) return;
    AccountFiles.RegisterOpen = false;
    // Saves the refreshed count and the view in the account's own slot, found again by its file
    // number.
    AccessAccountRecord(AccountIndexOf(AccountFiles.CurrentAccountRecord.FileNumber),
                        AccountFiles.CurrentAccountRecord, true);
    platform::CloseFile(RegisterFile);
    CheckFile(RegisterFile);
}

void OpenCategoryList() {
    CategoryCacheUnit.CategoryFileOpen = false;
    platform::AssignFile(CategoryFile, "Category.Fil", CategoryRecordSize);
    platform::OpenFile(CategoryFile, platform::FileMode::ReadWrite);
    CheckFile(CategoryFile);
    // LoadCategoryIndex reads this many records, so the count comes first. It reads the file only
    // into an empty cache; otherwise it just rebuilds the tables.
    CategoryCacheUnit.CategoryCount = platform::FileSizeRecords(CategoryFile);
    CheckFile(CategoryFile);
    LoadCategoryIndex();
    OpenSummaryFiles();
    CategoryCacheUnit.CategoryFileOpen = true;
}

// Only the flags change here: nothing is flushed, written back or closed.
void MarkDataFilesClosed() {
    AccountFiles.AccountListOpen = false;
    AccountFiles.RegisterOpen = false;
    CategoryCacheUnit.CategoryFileOpen = false;
    SummaryFiles.SummaryFilesOpen = false;
}

void StartAccountFiles() {
    AccountFiles = {};
    AccountsFile = platform::DosFile{};
    RegisterFile = platform::DosFile{};
}

}  // namespace tb
