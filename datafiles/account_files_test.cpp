/*
 * Runs the account list and the registers against real record files that each test lays down in
 * the fixture's directory. The tests open through the public functions, look at the shared state
 * in AccountFiles and the settings, and then read the files back to see what closing wrote.
 * Failures that end the run are tested as exits, by their exit code and the text they leave.
 */
#include "datafiles/account_files.h"
#include "errors/file_errors.h"

#include <cstring>
#include <string>
#include <vector>

#include "datafiles/shared_tables.h"
#include "support/data_files_fixture.h"

namespace tb {
namespace {

// Besides the name and number it gives the otherwise unused fields nonzero values, so that a byte
// comparison notices if one is lost between reading a record and writing it back.
AccountRecord Account(uint8_t fileNumber, const char* name) {
    AccountRecord account{};
    account.Name.Assign(name);
    account.Number.Assign("1234-5");
    account.FileNumber = fileNumber;
    account.Byte39 = 0x39;
    account.AccountType = 3;
    account.Word45 = 0x4545;
    account.Byte59 = 0x59;
    return account;
}

// Compares the whole record, including the bytes no test names.
bool SameBytes(const AccountRecord& a, const AccountRecord& b) {
    return std::memcmp(&a, &b, sizeof(AccountRecord)) == 0;
}

using AccountFilesTest = testing::DataFilesFixture;

TEST_F(AccountFilesTest, IndexByFileNumberAndTheCurrentAccount) {
    struct Case {
        const char* What;
        std::vector<uint8_t> FileNumbers;  // in file order
        uint8_t CurrentBefore;
        uint8_t CurrentAfter;
        std::vector<std::pair<int, int32_t>> Indexed;  // file number, record
    };
    // The row with numbers 7, 3, 7 indexes 7 at record 2, since a later record overwrites the
    // entry of an earlier one. In the last row record 0 has number 0, so it gets no entry and
    // cannot fill CurrentAccount; record 1 supplies 255.
    const std::vector<Case> cases = {
        {"empty list, current kept", {}, 9, 9, {}},
        {"empty list, current 0 stays 0", {}, 0, 0, {}},
        {"current 0 takes the first account", {5, 2}, 0, 5, {{5, 0}, {2, 1}}},
        {"a set current account stays", {5, 2}, 2, 2, {{5, 0}, {2, 1}}},
        {"the later of two equal numbers wins", {7, 3, 7}, 4, 4, {{7, 2}, {3, 1}}},
        {"file number 0 has no slot", {0, 255}, 0, 255, {{255, 1}}},
    };
    for (const Case& c : cases) {
        std::vector<AccountRecord> accounts;
        for (uint8_t number : c.FileNumbers) accounts.push_back(Account(number, "Any"));
        WriteRecords("Accounts.Fil", accounts);
        SettingsFile.Settings.CurrentAccount = c.CurrentBefore;
        // Stale values in every entry show that opening resets the whole index, not just the
        // entries it fills.
        AccountFiles.AccountIndex.fill(99);
        OpenAccountList();
        EXPECT_TRUE(AccountFiles.AccountListOpen) << c.What;
        EXPECT_EQ(AccountFiles.AccountCount, static_cast<int32_t>(c.FileNumbers.size())) << c.What;
        EXPECT_EQ(SettingsFile.Settings.CurrentAccount, c.CurrentAfter) << c.What;
        std::array<int32_t, MaxFileNumber + 1> expected{};
        expected.fill(-1);
        for (const auto& [number, record] : c.Indexed) expected[number] = record;
        EXPECT_EQ(AccountFiles.AccountIndex, expected) << c.What;
        CloseAccountList();
        EXPECT_FALSE(AccountFiles.AccountListOpen) << c.What;
    }
}

// The second open comes without a close in between. The file name has no directory, so after the
// change of directory the same name leads to the other list.
TEST_F(AccountFilesTest, OpeningAgainReplacesTheOpenList) {
    WriteRecords("Accounts.Fil", std::vector{Account(4, "First")});
    OpenAccountList();
    WriteRecords("Other/Accounts.Fil", std::vector{Account(8, "A"), Account(9, "B")});
    platform::ChangeDirectory("OTHER");
    ASSERT_EQ(platform::TakeIoStatus(), 0);
    OpenAccountList();
    EXPECT_EQ(AccountFiles.AccountCount, 2);
    // Account 4 was only in the first list, so its entry must be gone.
    EXPECT_EQ(AccountFiles.AccountIndex[4], -1);
    EXPECT_EQ(AccountFiles.AccountIndex[9], 1);
    CloseAccountList();
    EXPECT_EQ(platform::TakeIoStatus(), 0);
}

TEST_F(AccountFilesTest, RegisterFileNameHasThreeDigits) {
    const std::vector<std::pair<int, std::string>> cases = {
        {7, "Account.007"}, {12, "Account.012"}, {123, "Account.123"}, {255, "Account.255"}};
    for (const auto& [number, name] : cases) {
        SetRegisterFileName(number);
        EXPECT_EQ(AccountFiles.RegisterFileName.View(), name);
    }
}

// Each case sends account 12 through a full open and close, then compares the account list on disk
// with what the refresh should have produced.
TEST_F(AccountFilesTest, OpenAndCloseRegisterRefreshTheCountAndTheView) {
    struct Case {
        const char* What;
        int16_t Current, Top, Bottom;
        int32_t Entries;
        int16_t CurrentAfter, TopAfter;
    };
    // With 30 entries the last index is 29, so a bottom of 30 already lies past the end and sets
    // current and top to 0, while 29 leaves them alone. In the empty register even a bottom of 0
    // is past the end.
    const std::vector<Case> cases = {
        {"last shown entry past the end", 35, 20, 40, 30, 0, 0},
        {"last shown entry on the end", 29, 10, 30, 30, 0, 0},
        {"last shown entry inside", 25, 12, 29, 30, 25, 12},
        {"empty register", 3, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        AccountRecord before = Account(12, "Savings");
        // No case has 77 entries, so a count that was not refreshed shows up.
        before.RecordCount = 77;
        before.CurrentRecord = c.Current;
        before.TopRecord = c.Top;
        before.BottomRecord = c.Bottom;
        WriteRecords("Accounts.Fil", std::vector{Account(3, "Other"), before});
        std::vector<RegisterRecord> entries(static_cast<size_t>(c.Entries));
        // Each entry carries its own index, so reading the last one proves that the record
        // position is right.
        for (size_t k = 0; k < entries.size(); ++k) entries[k].Byte55 = static_cast<uint8_t>(k);
        WriteRecords("Account.012", entries);

        OpenAccountList();
        OpenRegister(12);
        EXPECT_TRUE(AccountFiles.RegisterOpen) << c.What;
        EXPECT_EQ(AccountFiles.RegisterFileName.View(), "Account.012") << c.What;
        EXPECT_EQ(AccountFiles.RegisterRecordCount, c.Entries) << c.What;
        if (c.Entries > 0) {
            RegisterRecord last{};
            AccessRegisterRecord(RegisterFile, c.Entries - 1, last, false);
            EXPECT_EQ(last.Byte55, c.Entries - 1) << c.What;
        }
        // The register goes first, because closing it writes the account record through the
        // account list, which must still be open.
        CloseRegister();
        EXPECT_FALSE(AccountFiles.RegisterOpen) << c.What;
        CloseAccountList();

        AccountRecord expected = before;
        expected.RecordCount = static_cast<int16_t>(c.Entries);
        expected.CurrentRecord = c.CurrentAfter;
        expected.TopRecord = c.TopAfter;
        const auto written = ReadRecords<AccountRecord>("Accounts.Fil");
        ASSERT_EQ(written.size(), 2u) << c.What;
        EXPECT_TRUE(SameBytes(written[1], expected)) << c.What;
        EXPECT_EQ(written[1].BottomRecord, c.Bottom) << c.What;
        // Account 12 is record 1; its neighbour must come through the write untouched.
        EXPECT_TRUE(SameBytes(written[0], Account(3, "Other"))) << c.What;
    }
}

TEST_F(AccountFilesTest, ClosingWhatIsNotOpenDoesNothing) {
    // All flags start as true, so the false values below can only come from InitSharedTables.
    AccountFiles.AccountListOpen = AccountFiles.RegisterOpen = CategoryCacheUnit.CategoryFileOpen =
        SummaryFiles.SummaryFilesOpen = true;
    InitSharedTables();
    EXPECT_FALSE(AccountFiles.AccountListOpen);
    EXPECT_FALSE(AccountFiles.RegisterOpen);
    EXPECT_FALSE(CategoryCacheUnit.CategoryFileOpen);
    EXPECT_FALSE(SummaryFiles.SummaryFilesOpen);
    int operations = 0;
    // Installed after the initialization, so the count covers just the three closes.
    platform::SetFileOpObserver(
        {{}, [&operations](platform::FileOp, const std::string&, int16_t) { ++operations; }});
    CloseRegister();
    CloseAccountList();
    CloseCategoryFile();
    EXPECT_EQ(operations, 0);
    EXPECT_EQ(Row(24), std::string(80, ' '));
}

// EXPECT_EXIT runs its statement in a child process, so nothing opened there remains open here.
// That is why the second statement opens the account list again. The " +" in the patterns takes
// the spaces that follow the file name.
TEST_F(AccountFilesTest, MissingFilesEndTheRunWithTheirNames) {
    ShowScreenAtExit();
    EXPECT_EXIT(OpenAccountList(), ::testing::ExitedWithCode(StoppedExitCode),
                "Error on File: Accounts.Fil +\nFile not found\\.");
    WriteRecords("Accounts.Fil", std::vector{Account(5, "Cash")});
    EXPECT_EXIT(
        {
            OpenAccountList();
            OpenRegister(5);
        },
        ::testing::ExitedWithCode(StoppedExitCode),
        "Error on File: Account.005 +\nFile not found\\.");
    EXPECT_EXIT(OpenCategoryList(), ::testing::ExitedWithCode(StoppedExitCode),
                "Error on File: Category.Fil +\nFile not found\\.");
}

}  // namespace
}  // namespace tb
