// The version-3 account data of the fiscal-year directory: the account list
// Accounts.Fil with its index by file number, the register file of one
// account at a time, and the opening of the category list.
#pragma once

#include <array>
#include <cstdint>

#include "core/counted_string.h"
#include "layouts/account_record.h"
#include "layouts/register_record.h"
#include "platform/dos/dos.h"

namespace tb {

constexpr int MaxFileNumber = 255;

extern platform::DosFile AccountsFile;  // "Accounts.Fil", 60-byte records
extern platform::DosFile RegisterFile;  // the open register, 57-byte records

// No account has the number: every entry -1.
constexpr std::array<int32_t, MaxFileNumber + 1> NoAccountIndex() {
    std::array<int32_t, MaxFileNumber + 1> none{};
    none.fill(-1);
    return none;
}

// The unit's state (the two files apart), assigned whole by
// StartAccountFiles.
struct AccountFilesState {
    // The number of records in AccountsFile when it was last opened.
    int32_t AccountCount = 0;
    // The size of the open register in records, whole even where it
    // exceeds the 16-bit RecordCount of the account record.
    int32_t RegisterRecordCount = 0;
    // By file number 1 to 255: the record index of that account in
    // AccountsFile, -1 when no account has the number. Entry 0 is always
    // -1: an account with file number 0 has no slot.
    std::array<int32_t, MaxFileNumber + 1> AccountIndex = NoAccountIndex();
    // The account whose register is open, and that register's name.
    AccountRecord CurrentAccountRecord{};
    CountedString<79> RegisterFileName;
    bool AccountListOpen = false;
    bool RegisterOpen = false;
    bool operator==(const AccountFilesState&) const = default;
};
inline AccountFilesState AccountFiles;

// The account list and the register closed, no accounts indexed.
void StartAccountFiles();

// Record access on the account list and on an open register file: position,
// read or write, check.
void AccessAccountRecord(int32_t index, AccountRecord& record, bool write);
void AccessRegisterRecord(platform::DosFile& file, int32_t index, RegisterRecord& record,
                          bool write);

// Opens Accounts.Fil (replacing an opening still in effect) and builds the
// index.
void OpenAccountList();
// Fills AccountIndex and AccountCount from the open account list; a
// CurrentAccount of 0 in the settings becomes the first account's number.
void BuildAccountIndex();
// Closes the account list if it is open.
void CloseAccountList();

// RegisterFileName := "Account." and the file number in three digits with
// leading zeros: 7 gives "Account.007".
void SetRegisterFileName(int fileNumber);
// Loads the account with that file number into CurrentAccountRecord and
// opens its register in the current directory; refreshes RecordCount and
// resets the view when its last shown record lies past the end.
void OpenRegister(int fileNumber);
// Writes CurrentAccountRecord back to the account list and closes the
// register, if one is open.
void CloseRegister();

// Opens Category.Fil, fills the category cache and its lookup tables, and
// opens (or creates) the summary files.
void OpenCategoryList();

// The start-up state of the data files: the account list, the register,
// the category list and the summary files all marked closed.
void MarkDataFilesClosed();

}  // namespace tb
