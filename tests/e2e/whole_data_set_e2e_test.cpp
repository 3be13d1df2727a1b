// A whole earlier-version data set converted in one run: every output file
// compared byte for byte with records this test builds from the layouts and
// the conversion rules, independently of the converters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/real6.h"
#include "layouts/account_record.h"
#include "layouts/bill_record.h"
#include "layouts/category_record.h"
#include "layouts/config_record.h"
#include "layouts/register_record.h"
#include "layouts/reminder_record.h"
#include "layouts/settings_record.h"
#include "layouts/summary_record.h"
#include "tests/e2e/data_set_fixture.h"
#include "tests/e2e/failed_run_checks.h"
#include "tests/e2e/whole_data_set.h"

namespace tb::testing {
namespace {

// EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
// value. After a failure the caller goes on with whatever the value holds.
Real6 Amount(const std::string& decimal) {
    Real6 value{};
    EXPECT_EQ(Real6FromDecimal(decimal, value), Real6Status::Ok) << decimal;
    return value;
}

// Takes the record's memory as it stands, so the layouts must match the files byte for byte.
// Callers start from Record{} so that fields they do not set compare as zeros.
template <typename Record>
std::string Bytes(const Record& record) {
    return {reinterpret_cast<const char*>(&record), sizeof record};
}

Date5 Date(uint16_t year, uint8_t month, uint8_t day) {
    Date5 date{};
    date.Year = year;
    date.Month = month;
    date.Day = day;
    // The weekday is part of the stored date and is worked out from the other three; a date
    // without one gets 0.
    date.DayOfWeek = StoredDayOfWeek({year, month, day}).value_or(0);
    return date;
}

// The whole data set converted once, in one run that must complete; each
// family's test compares its files with what it builds.
class OneConversion : public DataSetFixture {
  public:
    // gtest does not create this object, but TestBody is pure virtual in its base, so an empty one
    // is needed before new can be used.
    void TestBody() override {}
    // SetUp is called by hand since gtest does not run this fixture. The phone and reminder files
    // are read between Write and Run because the run replaces them under the same names, and the
    // tests need the old bytes.
    void Convert() {
        SetUp();
        Write(WholeDataSet());
        OldPhone1 = DataFile("TB.PH1");
        OldPhone2 = DataFile("TB.PH2");
        OldReminders = DataFile("TB.RMD");
        Result = Run();
    }
    using DataSetFixture::Data;
    using DataSetFixture::DataFile;
    using DataSetFixture::Padded;
    using DataSetFixture::ReadFile;
    using DataSetFixture::work;
    using DataSetFixture::YearFile;
    using DataSetFixture::YearListing;

    std::string OldPhone1, OldPhone2, OldReminders;
    HeadlessResult Result;
};

// All tests here share one converted data set and only read it; a test that changed a file would
// affect those after it. Tests that need a run of their own use WholeDataSetE2eTest.
class WholeDataSetConvertedE2eTest : public ::testing::Test {
  protected:
    // Runs once before the first test. The object must live until the last test is done, as the
    // files are read from its directory.
    static void SetUpTestSuite() {
        converted = new OneConversion;
        converted->Convert();
    }
    static void TearDownTestSuite() {
        delete converted;
        converted = nullptr;
    }
    void SetUp() override {
        ASSERT_EQ(converted->Result.ExitCode, 0) << converted->Result.Stderr;
        // Status 0 is not enough, since a run that finds the set converted already also ends with
        // 0. Failing here skips the test body, so a stopped run is not reported as many byte
        // differences.
        ASSERT_EQ(converted->Result.Screen[23],
                  OneConversion::Padded("Congratulations!   Upgrade completed."))
            << converted->Result.Stderr;
    }
    static OneConversion* converted;
};
OneConversion* WholeDataSetConvertedE2eTest::converted = nullptr;

TEST_F(WholeDataSetConvertedE2eTest, AccountsAndRegisters) {
    // Registers and the account list, refreshed by the category pass.
    std::string accounts;
    for (const Account& a : Accounts) {
        AccountRecord record{};
        record.Name.Assign(a.Name);
        record.Number.Assign("No. " + std::to_string(a.FileNumber));
        record.FileNumber = a.FileNumber;
        record.Byte39 = 0x39;
        // Counted from the entries: 6 for Household, although the old record says 99.
        record.RecordCount = static_cast<int16_t>(a.Entries.size());
        record.AccountType = a.Type;
        // The old Byte45 and Word46 move down by one; the old Byte41 has no value in the expected
        // record.
        record.Byte44 = 0x45;
        record.Word45 = 0x4647;
        record.Balance = Amount(a.Balance);
        // True for Savings (40 against 3 entries) and for Empty (0 against 0). Current and Top
        // then become 0, while Bottom keeps its old value.
        bool viewPastTheEnd = a.Bottom >= a.Entries.size();
        record.CurrentRecord = static_cast<int16_t>(viewPastTheEnd ? 0 : a.Current);
        record.TopRecord = static_cast<int16_t>(viewPastTheEnd ? 0 : a.Top);
        record.BottomRecord = static_cast<int16_t>(a.Bottom);
        record.Byte59 = 0x64;
        accounts += Bytes(record);

        std::string reg;
        for (size_t j = 0; j < a.Entries.size(); ++j) {
            const Entry& e = a.Entries[j];
            RegisterRecord r{};
            r.Date = Date(1989, 3, static_cast<uint8_t>(j + 1));
            // The damaged length of 40 must not bring in bytes beyond the 35 characters of the
            // field.
            r.Description.Assign(e.Description.substr(0, 35));
            r.CategoryCode = e.Code;
            r.CategorySub = e.Sub;
            r.Amount = Amount(e.Amount);
            r.Balance = Amount(e.Balance);
            r.Byte55 = 0x63;
            r.Byte56 = 0x64;
            reg += Bytes(r);
        }
        char name[16];
        // Three digits with leading zeros, 5 giving ACCOUNT.005; a one-byte number needs at most
        // 12 bytes with the terminator.
        std::snprintf(name, sizeof name, "ACCOUNT.%03d", a.FileNumber);
        // Empty expects no bytes at all; that its ACCOUNT.007 exists is checked by the directory
        // listing test.
        EXPECT_EQ(converted->YearFile(name), reg) << name;
    }
    EXPECT_EQ(converted->YearFile("ACCOUNTS.FIL"), accounts);
}

TEST_F(WholeDataSetConvertedE2eTest, CategoriesAndSummaries) {
    // Categories regrouped, with the uses of the checking and credit-card
    // entries: Income, Salary, Food, Groceries, Dining, Car.
    std::vector<OldCategory> old = Categories();
    struct Expected {
        size_t Old;  // index into Codes.fil's records
        // For a main category SubCount is the declared number of sub-categories; for a
        // sub-category it is the last value given to SubCategory, such as 4 for Groceries.
        uint8_t SubNumber, MainCode, Attribute, SubCount;
        uint16_t Uses;
    };
    // Each main category is followed by its sub-categories, so Salary moves from position 3 to 1.
    // Income has one use, from Pay. Car has one, from Fuel, because the loan's instalment does not
    // count.
    const Expected categories[] = {
        {0, 0, 10, 0x11, 1, 1}, {3, 1, 10, 0x44, 5, 0}, {1, 0, 20, 0x22, 2, 1},
        {2, 1, 20, 0x33, 4, 3}, {4, 2, 20, 0x55, 6, 1}, {6, 0, 30, 0x00, 0, 1},
    };
    std::string categoryFile;
    std::string summaryFile;
    for (const Expected& c : categories) {
        CategoryRecord record{};
        record.SubNumber = c.SubNumber;
        record.MainCode = c.MainCode;
        // The last category claims 22 characters, and 20 are kept.
        record.Name.Assign(old[c.Old].Name.Chars.substr(0, 20));
        record.Attribute = c.Attribute;
        record.SubCount = c.SubCount;
        record.UseCount = c.Uses;
        categoryFile += Bytes(record);
        SummaryRecord summary{};
        // The 24 old amounts split into two series of 12. For Food, Old is 1: the first series
        // runs from 2.10 to 2.21, the second from 2.22 to 2.33. Using c.Old ties each summary to
        // its category after the regrouping.
        for (int m = 0; m < 12; ++m) {
            summary.FirstSeries[m] =
                Amount(std::to_string(c.Old + 1) + "." + std::to_string(m + 10));
            summary.SecondSeries[m] =
                Amount(std::to_string(c.Old + 1) + "." + std::to_string(m + 22));
        }
        summaryFile += Bytes(summary);
    }
    EXPECT_EQ(converted->YearFile("CATEGORY.FIL"), categoryFile);
    EXPECT_EQ(converted->YearFile("SUMMARY.FIL"), summaryFile);
    std::string totals;
    for (int t = 0; t < 3; ++t) {
        SummaryRecord summary{};
        for (int m = 0; m < 12; ++m) {
            // For the first record this is 100 to 111, and the second series goes on with 112 to
            // 123.
            summary.FirstSeries[m] = Amount(std::to_string(100 * (t + 1) + m));
            summary.SecondSeries[m] = Amount(std::to_string(100 * (t + 1) + m + 12));
        }
        totals += Bytes(summary);
    }
    EXPECT_EQ(converted->YearFile("SUMMARY.TOT"), totals);
}

TEST_F(WholeDataSetConvertedE2eTest, Bills) {
    // Bills.
    BillRecord rent{};
    rent.Description.Assign("Rent");
    rent.Byte21 = 1;
    rent.DueDate = Date(1989, 12, 1);
    rent.PayByDate = Date(1989, 12, 5);
    rent.AmountDue = Amount("650");
    // The old Byte54. The balance is left out because the old one is 0, which is stored as zero
    // bytes.
    rent.Byte46 = 2;
    BillRecord phone{};
    phone.Description.Assign("Phone");
    phone.DueDate = Date(1990, 1, 15);
    phone.AmountDue = Amount("48.75");
    phone.Balance = Amount("48.75");
    EXPECT_EQ(converted->YearFile("BILLS.FIL"), Bytes(rent) + Bytes(phone));
}

TEST_F(WholeDataSetConvertedE2eTest, TheSettingsInControlFil) {
    // The new Control.Fil: the settings record.
    SettingsRecord settings{};
    settings.VersionMajor = 3;
    settings.VersionMinor = 5;
    settings.CurrentAccount = 5;  // 0 in the old header: the first account's
    settings.FiscalYearStart = Date(1989, 1, 1);
    settings.SecondDate = Date(1989, 12, 31);
    // The old Byte62. The printer settings from the old header are not expected here; they move to
    // TB.CFG.
    settings.Byte14 = 9;
    // This byte and the block come from the header of the old bills file, which the new BILLS.FIL
    // no longer has.
    settings.BillsByte = 4;
    for (int i = 0; i < 24; ++i) settings.BillsBlock[i] = static_cast<uint8_t>(i + 1);
    EXPECT_EQ(converted->YearFile("CONTROL.FIL"), Bytes(settings));
}

TEST_F(WholeDataSetConvertedE2eTest, ThePhoneDirectory) {
    // The phone files lose their header record; the entries are unchanged.
    EXPECT_EQ(converted->DataFile("TB.PH1"), converted->OldPhone1.substr(32));
    // The header is one record long, and the record size differs: 32 bytes in TB.PH1, 256 here.
    EXPECT_EQ(converted->DataFile("TB.PH2"), converted->OldPhone2.substr(256));
}

TEST_F(WholeDataSetConvertedE2eTest, Reminders) {
    // Reminders: 64-byte records, the 55-character text cut to 51.
    std::string reminders;
    // Starts at 1 to skip the 68-byte header record. Two reminders make 204 bytes, so k takes the
    // values 1 and 2.
    for (size_t k = 1; k * 68 < converted->OldReminders.size(); ++k) {
        const std::string oldRecord = converted->OldReminders.substr(k * 68, 68);
        ReminderRecord record{};
        // The first 12 bytes carry over as they are. Byte 12 is the text length and the text
        // starts at 13, so a new record is 12 + 1 + 51 = 64 bytes.
        std::memcpy(reinterpret_cast<char*>(&record), oldRecord.data(), 12);
        uint8_t length = static_cast<uint8_t>(oldRecord[12]);
        record.Text.Assign(oldRecord.substr(13, std::min<size_t>(length, 51)));
        reminders += Bytes(record);
    }
    // Makes sure that two records were built; if the old file had been read as empty, two empty
    // strings would compare equal below.
    EXPECT_EQ(reminders.size(), 2u * 64);
    EXPECT_EQ(converted->DataFile("TB.RMD"), reminders);
}

// Comparing the full listing catches leftover files as well as missing ones.
TEST_F(WholeDataSetConvertedE2eTest, NoWorkFileOrEarlierFileIsLeft) {
    // No work file and no earlier-version file is left.
    EXPECT_EQ(converted->YearListing(),
              (std::vector<std::string>{"ACCOUNT.002", "ACCOUNT.003", "ACCOUNT.005", "ACCOUNT.007",
                                        "ACCOUNT.009", "ACCOUNTS.FIL", "BILLS.FIL", "CATEGORY.FIL",
                                        "CONTROL.FIL", "SUMMARY.FIL", "SUMMARY.TOT"}));
    // Reminders live in the data directory, outside the listing of the year directory, so their
    // work file needs its own check.
    EXPECT_FALSE(std::filesystem::exists(converted->Data() + "/TEMP.RMD"));
}

TEST_F(WholeDataSetConvertedE2eTest, TheConfigurationHoldsTheMovedSettings) {
    // The configuration holds the moved settings.
    const std::string config = converted->ReadFile(converted->work / "TB/TB.CFG");
    // Must be fatal: with a shorter file the memcpy would read past the end of the string.
    ASSERT_EQ(config.size(), sizeof(ConfigRecord));
    ConfigRecord saved{};
    std::memcpy(&saved, config.data(), sizeof saved);
    EXPECT_EQ(saved.DataDirectory.View(), "C:\\DATA\\");
    // Both printer fields are filled with spaces to 31 characters, 4 + 27 here and 2 + 29 below,
    // while the label codes further down keep their own length.
    EXPECT_EQ(saved.PrinterFileName.View(), "LPT3" + std::string(27, ' '));
    EXPECT_EQ(saved.StartListingCodes.View(), "\x1B@" + std::string(29, ' '));
    EXPECT_EQ(saved.PauseBetweenPages, 1);
    EXPECT_EQ(saved.SupportFormfeed, 1);
    EXPECT_EQ(saved.CarriedOption, 7);
    EXPECT_EQ(saved.PhonePrintMode, 2);
    EXPECT_EQ(saved.PhonePrintFormat, 3);
    EXPECT_EQ(saved.EnvelopeLeftMargin.Get(), 200);
    EXPECT_EQ(saved.EnvelopeTopMargin.Get(), 7);
    EXPECT_EQ(saved.ReturnLabelCodes.View(), "RET");
    EXPECT_EQ(saved.MailingLabelCodes.View(), "MAIL");
    EXPECT_EQ(saved.EnvelopeCodes.View(), "ENV");
}

using WholeDataSetE2eTest = DataSetFixture;

TEST_F(WholeDataSetE2eTest, SecondRunStopsAsConvertedAlreadyAndChangesNothing) {
    Write(WholeDataSet());
    ASSERT_EQ(Run().ExitCode, 0);
    // The snapshot covers the whole drive, so the second run may not rewrite TB.CFG either.
    const FileTree converted = ReadTree(work.Path());
    ASSERT_EQ(converted.at("DATA/1989/CONTROL.FIL").size(), 46u);
    HeadlessResult again = Run("{Enter}{Enter}yy");
    ASSERT_EQ(again.ExitCode, 0) << again.Stderr;
    EXPECT_EQ(again.Screen[23], Padded("Convertion of Tallybook' files has been done already"));
    EXPECT_EQ(again.Screen[24], Padded(""));
    // A plain comparison inside EXPECT_TRUE keeps gtest from printing the contents of all the
    // files on a difference.
    EXPECT_TRUE(ReadTree(work.Path()) == converted) << "a file was changed";
}

TEST_F(WholeDataSetE2eTest, UpModeConvertsOnlyThePhoneDirectoryAndReminders) {
    Write(WholeDataSet());
    const std::vector<std::string> before = YearListing();
    const std::string control = YearFile("CONTROL.FIL");
    const std::string oldPhone1 = DataFile("TB.PH1");
    // Arguments after the -- go to the program itself; the mixed case shows that the mode is
    // recognised in either case.
    HeadlessResult result = Run("{Enter}{Enter}yy", {"--", "uP"});
    ASSERT_EQ(result.ExitCode, 0) << result.Stderr;
    EXPECT_EQ(result.Screen[23], Padded("Congratulations!   Upgrade completed."));
    // The year directory must stay in its old form, while the phone and reminder files one level
    // up are converted.
    EXPECT_EQ(YearListing(), before);
    EXPECT_EQ(YearFile("CONTROL.FIL"), control);
    EXPECT_EQ(DataFile("TB.PH1"), oldPhone1.substr(32));
    EXPECT_EQ(DataFile("TB.RMD").size(), 2u * 64);
    EXPECT_TRUE(std::filesystem::exists(work / "TB/TB.CFG"));
}

TEST_F(WholeDataSetE2eTest, ADataSetMarkedConvertedIsLeftAlone) {
    OldDataSet set = WholeDataSet();
    // The mark alone decides: the files are still in the old form, yet the run must report them as
    // converted and end with status 0.
    set.Control.DataVersion = 3;
    Write(set);
    const std::vector<std::string> before = YearListing();
    const std::string control = YearFile("CONTROL.FIL");
    HeadlessResult result = Run();
    ASSERT_EQ(result.ExitCode, 0) << result.Stderr;
    EXPECT_EQ(result.Screen[23], Padded("Convertion of Tallybook' files has been done already"));
    EXPECT_EQ(YearListing(), before);
    EXPECT_EQ(YearFile("CONTROL.FIL"), control);
}

}  // namespace
}  // namespace tb::testing
