/*
 * Runs the counting of category uses from end to end. A case writes a category list, an account
 * list and a register for each listed account to the fixture's drive, calls CountCategoryUse and
 * reads the files back, so that the counts it checks are those that reached Category.Fil and not
 * those in the cache. Observers on file operations let a case count register reads, capture the
 * message rows during a run or make one read fail. The shared category list starts with some
 * counts above zero, which shows that uses are added to a count and do not replace it.
 */
#include "convert/category_counts.h"
#include "errors/file_errors.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "datafiles/account_files.h"
#include "datafiles/category_cache.h"
#include "layouts/account_record.h"
#include "layouts/category_record.h"
#include "layouts/register_record.h"
#include "layouts/summary_record.h"
#include "support/data_files_fixture.h"

namespace tb {
namespace {

// CountCategoryUse skips the registers of types 1 and 2, so entries under 0 and 3 are the ones
// that must count.
constexpr uint8_t Checking = 0;
constexpr uint8_t Regular = 1;
constexpr uint8_t Loan = 2;
constexpr uint8_t CreditCard = 3;

CategoryRecord Category(uint8_t subNumber, uint8_t code, uint8_t subCount, uint16_t uses = 0) {
    CategoryRecord record{};
    record.SubNumber = subNumber;
    record.MainCode = code;
    record.Name.Assign(subNumber == 0 ? "Main" : "Sub");
    record.Attribute = 0x41;
    record.SubCount = subCount;
    record.UseCount = uses;
    // These bytes are nonzero and differ from each other, so a record written back with them
    // cleared or moved fails the byte comparison.
    record.Reserved27 = {1, 2, 3, 4, 5};
    return record;
}

// RecordCount starts at 99, a length no register here has, so a 30 or a 2 read back can come only
// from the refresh during the run.
AccountRecord Account(uint8_t fileNumber, const char* name, uint8_t type) {
    AccountRecord account{};
    account.Name.Assign(name);
    account.FileNumber = fileNumber;
    account.AccountType = type;
    account.RecordCount = 99;
    return account;
}

// Entries of the given (code, sub-category) pairs.
std::vector<RegisterRecord> Entries(const std::vector<std::pair<uint8_t, uint8_t>>& categories) {
    std::vector<RegisterRecord> entries;
    for (const auto& [code, sub] : categories) {
        RegisterRecord entry{};
        entry.Description.Assign("Entry");
        entry.CategoryCode = code;
        entry.CategorySub = sub;
        entries.push_back(entry);
    }
    return entries;
}

// The parentheses pick the vector constructor that makes count copies of one pair: Repeated(3, 5)
// gives three entries of main category 5 itself, sub-category 0.
std::vector<RegisterRecord> Repeated(std::size_t count, uint8_t code) {
    return Entries(std::vector<std::pair<uint8_t, uint8_t>>(count, {code, 0}));
}

// Pads to three digits, so 4 gives Account.004. A uint8_t has at most three digits, which keeps
// the pad length from going below zero.
std::string RegisterName(uint8_t fileNumber) {
    std::string digits = std::to_string(fileNumber);
    return "Account." + std::string(3 - digits.size(), '0') + digits;
}

// Main 5 with two sub-categories, main 7 with one, main 9 with none.
const std::vector<CategoryRecord> Categories = {Category(0, 5, 2), Category(1, 5, 0),
                                                Category(2, 5, 0), Category(0, 7, 1, 7),
                                                Category(1, 7, 0), Category(0, 9, 0, 65535)};

class CategoryCountsTest : public testing::DataFilesFixture {
  protected:
    struct Listed {
        AccountRecord Account;
        std::vector<RegisterRecord> Register;
    };

    // The account list keeps the order of listed, which need not follow the file numbers; the run
    // itself goes by file number.
    void Write(const std::vector<CategoryRecord>& categories, const std::vector<Listed>& listed) {
        WriteRecords("Category.Fil", categories);
        std::vector<AccountRecord> accounts;
        for (const Listed& one : listed) {
            accounts.push_back(one.Account);
            WriteRecords(RegisterName(one.Account.FileNumber), one.Register);
        }
        WriteRecords("Accounts.Fil", accounts);
    }

    std::vector<uint16_t> UseCounts() const {
        std::vector<uint16_t> counts;
        for (const CategoryRecord& record : ReadRecords<CategoryRecord>("Category.Fil"))
            counts.push_back(record.UseCount);
        return counts;
    }
};

// An entry's index is that of its main category plus its sub-category number. Main 5 lies at 0, 7
// at 3 and 9 at 5, so {5, 2} counts at 2, {7, 1} at 4, and {5, 4} also at 4, although that record
// belongs to main 7. {9, 3} gives 8, past the six records, and is left out. The entry of Visa
// raises record 3 from 7 to 8. Were the loan and regular registers read, record 0 would be 10 and
// not 2.
TEST_F(CategoryCountsTest, EntriesOfCheckingAndCreditCardAccountsCountTowardTheirCategory) {
    const std::vector<RegisterRecord> home =
        Entries({{5, 0},
                 {5, 0},
                 {5, 2},
                 {7, 1},
                 // A code of no main category (whose sub-category number would land
                 // on record 2), an index past the list, a sub-category number that
                 // lands on the next block, a count at the top of its range.
                 {8, 3},
                 {9, 3},
                 {5, 4},
                 {9, 0}});
    Write(Categories, {{Account(4, "Home", Checking), home},
                       {Account(2, "Visa", CreditCard), Entries({{7, 0}})},
                       {Account(6, "Car", Loan), Repeated(5, 5)},
                       {Account(8, "House", Regular), Repeated(3, 5)}});

    CountCategoryUse();

    EXPECT_EQ(UseCounts(), (std::vector<uint16_t>{2, 0, 1, 8, 2, 65535}));
    // Only the counts change.
    const auto records = ReadRecords<CategoryRecord>("Category.Fil");
    ASSERT_EQ(records.size(), Categories.size());
    // The count found is copied into the expected record first, so the comparison covers every
    // byte except the count.
    for (std::size_t k = 0; k < records.size(); ++k) {
        CategoryRecord expected = Categories[k];
        expected.UseCount = records[k].UseCount;
        EXPECT_EQ(std::memcmp(&records[k], &expected, sizeof(CategoryRecord)), 0) << k;
    }
    EXPECT_FALSE(CategoryCacheUnit.CategoryFileOpen);
    EXPECT_EQ(CategoryCache.First, nullptr);
    EXPECT_FALSE(AccountFiles.AccountListOpen);
    EXPECT_FALSE(AccountFiles.RegisterOpen);
}

TEST_F(CategoryCountsTest, LoanAndRegularRegistersAreRefreshedButNotRead) {
    AccountRecord loan = Account(6, "Car", Loan);
    loan.BottomRecord = 40;
    loan.TopRecord = 12;
    loan.CurrentRecord = 20;
    AccountRecord regular = Account(8, "House", Regular);
    regular.BottomRecord = 10;
    regular.TopRecord = 5;
    regular.CurrentRecord = 7;
    Write(Categories, {{loan, Repeated(30, 5)}, {regular, Repeated(30, 5)}});
    int reads = 0;
    // The second callback also gets a result value and returns nothing, so it can count the reads
    // without affecting them.
    platform::SetFileOpObserver(
        {{}, [&reads](platform::FileOp op, const std::string& name, int16_t) {
             if (op == platform::FileOp::Read && name.rfind("Account.", 0) == 0) ++reads;
         }});

    CountCategoryUse();

    EXPECT_EQ(reads, 0);
    EXPECT_EQ(UseCounts(), (std::vector<uint16_t>{0, 0, 0, 7, 0, 65535}));
    const auto accounts = ReadRecords<AccountRecord>("Accounts.Fil");
    ASSERT_EQ(accounts.size(), 2u);
    // Gathers the four numbers so that one comparison covers them; the defaulted operator compares
    // member by member.
    struct View {
        int16_t RecordCount, Current, Top, Bottom;
        bool operator==(const View&) const = default;
    };
    auto view = [](const AccountRecord& a) {
        return View{a.RecordCount, a.CurrentRecord, a.TopRecord, a.BottomRecord};
    };
    // Bottom 40 lies beyond the 30 entries, so current and top return to 0 while bottom keeps its
    // value. The regular account's 10 lies within them and its view stays as it was.
    EXPECT_TRUE(view(accounts[0]) == (View{30, 0, 0, 40}));  // the last shown past the end
    EXPECT_TRUE(view(accounts[1]) == (View{30, 7, 5, 10}));
    // The account message is set only for registers that are counted, so skipped ones must leave
    // no trace of it on the row.
    EXPECT_NE(Row(24).substr(0, 19), "Processing Account:");
}

TEST_F(CategoryCountsTest, TheAccountIsNamedWithItsFirstEntryAndAnEmptyRegisterShowsNothing) {
    // Summary files present, so that nothing else comes to the message lines.
    WriteRecords("Summary.Fil", std::vector<SummaryRecord>(Categories.size()));
    WriteRecords("Summary.Tot", std::vector<SummaryRecord>(3));
    Write(Categories, {{Account(1, "Empty", Checking), {}},
                       {Account(4, "Home", Checking), Repeated(3, 5)},
                       {Account(5, "Spare", CreditCard), {}}});
    std::vector<std::string> lines;
    // The first callback's result decides the operation: 0 lets it go on. Progress is shown before
    // a record is read, so at the seek the two rows already name the account and the record about
    // to be read. An empty register causes no seek and adds no line.
    platform::SetFileOpObserver(
        {[this, &lines](platform::FileOp op, const std::string& name) {
             if (op == platform::FileOp::Seek && name.rfind("Account.", 0) == 0)
                 lines.push_back(Row(24).substr(0, 41) + "|" + Row(25).substr(0, 32));
             return int16_t{0};
         },
         {}});

    CountCategoryUse();

    const std::string line1 = "Processing Account: Home for Categories  ";
    EXPECT_EQ(lines, (std::vector<std::string>{line1 + "|Processing record     0 of     2",
                                               line1 + "|Processing record     1 of     2",
                                               line1 + "|Processing record     2 of     2"}));
    // Row counts from 1 and AttrAt from 0, so both mean the same row here. "Processing Account: "
    // fills columns 0 to 19, which puts the name at 20, "for" at 25 and "Categories" at 29.
    EXPECT_EQ(AttrAt(23, 20), MessageLines.Colours.Highlight);  // the name
    EXPECT_EQ(AttrAt(23, 25), MessageLines.Colours.Normal);
    EXPECT_EQ(AttrAt(23, 29), MessageLines.Colours.Highlight);  // "Categories"
    EXPECT_EQ(UseCounts(), (std::vector<uint16_t>{3, 0, 0, 7, 0, 65535}));
}

// The vector of uses has no elements here, so an index that passed the range check would write
// outside it.
TEST_F(CategoryCountsTest, AnEmptyCategoryListCountsNothing) {
    Write({}, {{Account(4, "Home", Checking), Repeated(2, 5)}});
    CountCategoryUse();
    EXPECT_EQ(CategoryCacheUnit.CategoryCount, 0);
    EXPECT_TRUE(UseCounts().empty());
}

// A 16-bit signed loop count would turn 33000 into -32536 and read nothing. Record 3 must go from
// 7 to 33007.
TEST_F(CategoryCountsTest, ARegisterOfMoreThan32767EntriesCountsWhole) {
    Write(Categories, {{Account(4, "Home", Checking), Repeated(33000, 7)}});
    CountCategoryUse();
    EXPECT_EQ(UseCounts(), (std::vector<uint16_t>{0, 0, 0, 33007, 0, 65535}));
    // The account record keeps the low 16 bits of the count.
    EXPECT_EQ(static_cast<uint16_t>(ReadRecords<AccountRecord>("Accounts.Fil")[0].RecordCount),
              33000);
}

// Counts that reach the top of their 16 bits within one register and
// across two, and one that starts there.
TEST_F(CategoryCountsTest, ACountStopsAtTheTopOfItsRangeWhateverTheUsesAdd) {
    const std::vector<CategoryRecord> nearTheTop = {
        Category(0, 5, 1, 65530), Category(1, 5, 0, 65534), Category(0, 7, 0, 65535),
        Category(0, 9, 0, 65000)};
    // With the ten entries added below, main 5 gets 11 uses: 65530 + 11 is 65541 and stops at
    // 65535. Sub-category 1 gets two, which takes 65534 to 65536 and so to the top as well.
    std::vector<RegisterRecord> home = Entries({{5, 0}, {7, 0}, {5, 1}, {5, 1}});
    for (const RegisterRecord& entry : Repeated(10, 5)) home.push_back(entry);
    // Main 9 needs both registers to reach the top: 65000 + 400 is 65400 after Visa, and the 200
    // of Cash would make 65600. The sum must be formed in more than 16 bits, or it would wrap to
    // 64.
    Write(nearTheTop, {{Account(2, "Visa", CreditCard), Repeated(400, 9)},
                       {Account(4, "Home", Checking), home},
                       {Account(6, "Cash", Checking), Repeated(200, 9)}});
    CountCategoryUse();
    EXPECT_EQ(UseCounts(), (std::vector<uint16_t>{65535, 65535, 65535, 65535}));
}

TEST_F(CategoryCountsTest, AFailureBeforeTheCloseLeavesTheCountsOutOfTheFile) {
    Write(Categories, {{Account(2, "Visa", CreditCard), Repeated(2, 5)},
                       {Account(4, "Home", Checking), Repeated(2, 5)}});
    const std::string categories = drive->ReadHost("Category.Fil");
    // The end of the process closes the files, as the run's end does, so
    // that what was written reaches the host.
    platform::VirtualMachine& vm = *machine;
    // EXPECT_EXIT matches its pattern against stderr, so the screen that holds the error report is
    // printed there before the process ends.
    vm.OnExit = [&vm](int code) {
        std::fputs(vm.ScreenText().c_str(), stderr);
        std::exit(code);
    };
    EXPECT_EXIT(
        {
            platform::SetFileOpObserver(
                {[](platform::FileOp op, const std::string& name) {
                     // Account 2 is counted and closed before register 4 is opened, so its two
                     // uses are already in the cache when this read fails.
                     const bool fail = op == platform::FileOp::Read && name == "Account.004";
                     return fail ? platform::DosStatus::ReadPastEnd : int16_t{0};
                 },
                 {}});
            CountCategoryUse();
        },
        ::testing::ExitedWithCode(StoppedExitCode),
        "Error on File: Account.004 +\nDisk read error\\.");
    // The run took place in a child process, so the files on the host are the evidence left to the
    // parent.
    EXPECT_TRUE(drive->ReadHost("Category.Fil") == categories);
    // The account closed before the failure keeps its refreshed count.
    EXPECT_EQ(ReadRecords<AccountRecord>("Accounts.Fil")[0].RecordCount.Get(), 2);
}

}  // namespace
}  // namespace tb
