/*
 * Converts registers produced by the old-format writer and compares the new files byte for byte
 * with records built here. OldEntry and NewEntry are a pair: for the same n they give an old entry
 * and the record it must become, so a change to one needs the matching change to the other. Write
 * puts the old registers and a new-format account list on the drive, and ExpectRegister checks the
 * outcome. File operation observers record the order of work, sample the screen or make an
 * operation fail.
 */
#include "convert/register_conversion.h"
#include "errors/file_errors.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/real6.h"
#include "datafiles/account_files.h"
#include "layouts/account_record.h"
#include "layouts/register_record.h"
#include "oldwriter/old_data_set.h"
#include "oldwriter/old_data_set_writer.h"
#include "support/data_files_fixture.h"

namespace tb {
namespace {

using oldwriter::OldAccount;
using oldwriter::OldDataSet;
using oldwriter::OldRegisterRecord;

AccountRecord Account(uint8_t fileNumber, const char* name) {
    AccountRecord account{};
    account.Name.Assign(name);
    account.FileNumber = fileNumber;
    // The registers in these tests hold other numbers of entries than 77: the conversion counts by
    // file size, so this field must not matter.
    account.RecordCount = 77;
    account.Byte59 = 0x59;
    return account;
}

// An old entry told apart by n, and the record it becomes.
OldRegisterRecord OldEntry(int n) {
    // The remainders keep every n valid: days run from 1 to 28, and the byte fields wrap at 256.
    // Entry 32999 gets day 16 and category code 231.
    return {.Date = {1989, 12, static_cast<uint8_t>(1 + n % 28)},
            .Description = {"Entry " + std::to_string(n)},
            .CategoryCode = static_cast<uint8_t>(n % 256),
            .CategorySub = 2,
            .Amount = {std::to_string(-n)},
            .Balance = {std::to_string(1000 + n)},
            .Byte63 = 0x63,
            .Byte64 = static_cast<uint8_t>(n % 256)};
}

RegisterRecord NewEntry(int n, const std::string& description) {
    RegisterRecord entry{};
    entry.Date.Year = 1989;
    entry.Date.Month = 12;
    entry.Date.Day = static_cast<uint8_t>(1 + n % 28);
    // The date is copied over whole, so the day of week expected is the one the old writer stores,
    // or 0 if it gives none.
    entry.Date.DayOfWeek = oldwriter::StoredDayOfWeek({1989, 12, entry.Date.Day}).value_or(0);
    entry.Description.Assign(description);
    entry.CategoryCode = static_cast<uint8_t>(n % 256);
    entry.CategorySub = 2;
    entry.Amount = Real6FromInt(-n);
    entry.Balance = Real6FromInt(1000 + n);
    entry.Byte55 = 0x63;
    entry.Byte56 = static_cast<uint8_t>(n % 256);
    return entry;
}

RegisterRecord NewEntry(int n) {
    return NewEntry(n, "Entry " + std::to_string(n));
}

OldAccount OldRegister(uint8_t fileNumber, int entries) {
    OldAccount account{.FileNumber = fileNumber};
    // n is also the entry's record number, counted from 0.
    for (int n = 0; n < entries; ++n) account.Entries.push_back(OldEntry(n));
    return account;
}

bool Exists(const std::string& name) {
    return platform::FindEntry(name, platform::DosAttr::AnyFile).Status == 0;
}

class RegisterConversionTest : public testing::DataFilesFixture {
  protected:
    // Writes the old registers of set and, as the new account list, the
    // accounts in the order given.
    void Write(const OldDataSet& set, const std::vector<AccountRecord>& accounts) const {
        std::string error;
        ASSERT_TRUE(oldwriter::WriteOldDataSet(set, drive->Root(), drive->Root(), error)) << error;
        WriteRecords("Accounts.Fil", accounts);
    }

    void ExpectRegister(const std::string& name, const std::vector<RegisterRecord>& expected) {
        const auto records = ReadRecords<RegisterRecord>(name);
        ASSERT_EQ(records.size(), expected.size()) << name;
        for (std::size_t k = 0; k < records.size(); ++k) {
            // The whole record is compared, so bytes that the conversion does not fill must be
            // zero, as they are in NewEntry.
            EXPECT_EQ(std::memcmp(&records[k], &expected[k], sizeof(RegisterRecord)), 0)
                << name << " record " << k;
        }
    }
};

TEST_F(RegisterConversionTest, EveryListedRegisterIsConvertedInIncreasingFileNumber) {
    OldDataSet set;
    // Neither the files nor the list below are in numerical order, so the order of opening must
    // come from the file numbers.
    set.Accounts = {OldRegister(9, 0), OldRegister(3, 3), OldRegister(5, 1), OldRegister(7, 2)};
    // A description whose length byte lies past its 35 characters.
    set.Accounts[2].Entries[0].Description = {std::string(35, 'D')};
    // Index 2 is account 5. Its length of 40 exceeds the 35 characters stored, and just those 35
    // are expected in the new record.
    set.Accounts[2].Entries[0].Description.Length = 40;
    // Account 7 is not in the account list: its file stays as it is.
    Write(set, {Account(9, "Savings"), Account(3, "Cash"), Account(5, "Visa")});
    const std::string unlisted = drive->ReadHost("ACCOUNT.007");
    const std::string accounts = drive->ReadHost("Accounts.Fil");
    std::vector<std::string> opened;
    platform::SetFileOpObserver(
        {{}, [&opened](platform::FileOp op, const std::string& name, int16_t) {
             // The prefix includes the dot, which keeps "Accounts.Fil" out of the log; "Temp.acc"
             // does not match either.
             if (op == platform::FileOp::Open && name.rfind("Account.", 0) == 0)
                 opened.push_back(name);
         }});

    ConvertAccountRegisters();

    EXPECT_EQ(opened, (std::vector<std::string>{"Account.003", "Account.005", "Account.009"}));
    ExpectRegister("Account.003", {NewEntry(0), NewEntry(1), NewEntry(2)});
    ExpectRegister("Account.005", {NewEntry(0, std::string(35, 'D'))});
    ExpectRegister("Account.009", {});
    // An empty register is converted too: its file still exists afterwards, with no records.
    EXPECT_TRUE(Exists("Account.009"));
    EXPECT_FALSE(Exists("Temp.acc"));
    EXPECT_TRUE(drive->ReadHost("ACCOUNT.007") == unlisted);
    EXPECT_TRUE(drive->ReadHost("Accounts.Fil") == accounts);
    EXPECT_TRUE(AccountFiles.AccountListOpen);
    // The empty register of the last account shows nothing.
    EXPECT_EQ(Row(24).substr(0, 44), "Processing Account: Visa  File: Account.005 ");
    EXPECT_EQ(Row(25).substr(0, 32), "Processing record     0 of     0");
}

TEST_F(RegisterConversionTest, EachEntryIsCountedAgainstTheLastWithTheAccountNamed) {
    OldDataSet set;
    set.Accounts = {OldRegister(3, 3)};
    Write(set, {Account(3, "Cash")});
    std::vector<std::string> lines;
    // Each entry read positions the old register once, after its progress has been drawn, so the
    // rows taken at a seek belong to that entry. Returning 0 lets the operation go ahead.
    platform::SetFileOpObserver({[this, &lines](platform::FileOp op, const std::string& name) {
                                     if (op == platform::FileOp::Seek && name == "Account.003")
                                         lines.push_back(Row(24).substr(0, 44) + "|" +
                                                         Row(25).substr(0, 32));
                                     return int16_t{0};
                                 },
                                 {}});

    ConvertAccountRegisters();

    const std::string line1 = "Processing Account: Cash  File: Account.003";
    // The line is 43 characters long and 44 are taken from the row, hence the blank before the
    // bar.
    EXPECT_EQ(lines, (std::vector<std::string>{line1 + " |Processing record     0 of     2",
                                               line1 + " |Processing record     1 of     2",
                                               line1 + " |Processing record     2 of     2"}));
    // "Processing Account: " takes columns 0 to 19, "Cash" 20 to 23 and "  File: " 24 to 31, so
    // the file name starts at 32.
    EXPECT_EQ(AttrAt(23, 20), MessageLines.Colours.Highlight);  // the name
    EXPECT_EQ(AttrAt(23, 26), MessageLines.Colours.Normal);
    EXPECT_EQ(AttrAt(23, 32), MessageLines.Colours.Highlight);  // the file
}

TEST_F(RegisterConversionTest, ARegisterOfMoreThan32767EntriesConvertsWhole) {
    // Just above 32767, the largest signed 16-bit number, so an index of that width would overflow
    // before the last entry.
    constexpr int count = 33000;
    OldDataSet set;
    set.Accounts = {OldRegister(1, count)};
    Write(set, {Account(1, "Big")});
    ConvertAccountRegisters();
    const auto records = ReadRecords<RegisterRecord>("Account.001");
    ASSERT_EQ(records.size(), static_cast<std::size_t>(count));
    const RegisterRecord last = NewEntry(count - 1);
    EXPECT_EQ(std::memcmp(&records.back(), &last, sizeof(RegisterRecord)), 0);
    EXPECT_EQ(Row(25).substr(0, 32), "Processing record 32999 of 32999");
}

TEST_F(RegisterConversionTest, AMissingRegisterEndsTheRunWithAnEmptyTempFileLeft) {
    OldDataSet set;
    // Account 3 comes first and is finished before the missing register of account 5 ends the run.
    set.Accounts = {OldRegister(3, 2), OldRegister(5, 2)};
    set.OmittedFiles = {"ACCOUNT.005"};
    Write(set, {Account(3, "Cash"), Account(5, "Visa")});
    ShowScreenAtExit();
    EXPECT_EXIT(ConvertAccountRegisters(), ::testing::ExitedWithCode(StoppedExitCode),
                "Error on File: Account.005 +\nFile not found\\.");
    // Temp.acc is created before the register is opened, so it exists with no entry written.
    const platform::FoundEntry temp = platform::FindEntry("Temp.acc", platform::DosAttr::AnyFile);
    EXPECT_EQ(temp.Status, 0);
    EXPECT_EQ(temp.Size, 0u);
    // The register before it stays converted.
    ExpectRegister("Account.003", {NewEntry(0), NewEntry(1)});
}

TEST_F(RegisterConversionTest, AFailureOnTheNewRegisterLeavesTheOldFileWhole) {
    struct Case {
        const char* What;
        platform::FileOp Failing;
        int Occurrence;
    };
    // Occurrence counts operations on Temp.acc alone. With three entries the third write is the
    // last, and the first close comes after all of them, so the old register must survive even a
    // failure that late.
    const std::vector<Case> cases = {{"the third write", platform::FileOp::Write, 3},
                                     {"the close", platform::FileOp::Close, 1}};
    OldDataSet set;
    set.Accounts = {OldRegister(5, 3)};
    Write(set, {Account(5, "Visa")});
    const std::string old = drive->ReadHost("ACCOUNT.005");
    ShowScreenAtExit();
    for (const Case& c : cases) {
        // The cases share one set of files, since neither run may change the old register. seen
        // starts from 0 in each child process.
        EXPECT_EXIT(
            {
                int seen = 0;
                platform::SetFileOpObserver(
                    {[&seen, &c](platform::FileOp op, const std::string& name) {
                         const bool fail =
                             op == c.Failing && name == "Temp.acc" && ++seen == c.Occurrence;
                         // The close reports the same status as the write, so one message pattern
                         // serves both cases.
                         return fail ? platform::DosStatus::WriteFailed : int16_t{0};
                     },
                     {}});
                ConvertAccountRegisters();
            },
            ::testing::ExitedWithCode(StoppedExitCode),
            "Error on File: Temp.acc +\nDisk write error\\.")
            << c.What;
        EXPECT_TRUE(drive->ReadHost("ACCOUNT.005") == old) << c.What;
    }
}

}  // namespace
}  // namespace tb
