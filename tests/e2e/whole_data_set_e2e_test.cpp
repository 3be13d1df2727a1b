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
#include "datafiles/account_record.h"
#include "datafiles/bill_record.h"
#include "datafiles/category_record.h"
#include "datafiles/config_record.h"
#include "datafiles/register_record.h"
#include "datafiles/reminder_record.h"
#include "datafiles/settings_record.h"
#include "datafiles/summary_record.h"
#include "tests/e2e/data_set_fixture.h"

namespace tb::testing {
namespace {

using namespace oldwriter;

Real6 Amount(const std::string& decimal) {
    Real6 value{};
    EXPECT_EQ(Real6FromDecimal(decimal, value), Real6Status::Ok) << decimal;
    return value;
}

template <typename Record>
std::string Bytes(const Record& record) {
    return {reinterpret_cast<const char*>(&record), sizeof record};
}

Date5 Date(uint16_t year, uint8_t month, uint8_t day) {
    Date5 date{};
    date.Year = year;
    date.Month = month;
    date.Day = day;
    date.DayOfWeek = StoredDayOfWeek({year, month, day}).value_or(0);
    return date;
}

// One register entry as the test describes it, and its old and new forms.
struct Entry {
    uint8_t Code;
    uint8_t Sub;
    std::string Description;
    std::string Amount;
    std::string Balance;
};

struct Account {
    uint8_t FileNumber;
    uint8_t Type;
    std::string Name;
    std::string Balance;
    uint16_t Current, Top, Bottom;
    std::vector<Entry> Entries;
};

const std::vector<Account> Accounts = {
    {5,
     0,
     "Household",
     "1234.56",
     2,
     1,
     5,
     {{10, 0, "Pay", "2500", "2500"},
      {20, 1, "Market", "-85.40", "2414.60"},
      {20, 2, "Bistro with a description longer than the field", "-42.5", "2372.10"},
      {20, 0, "Food", "-10", "2362.10"},
      {99, 0, "No such category", "-1", "2361.10"},
      {30, 0, "Fuel", "-60.05", "2301.05"}}},
    {2,
     3,
     "Card",
     "-300",
     0,
     0,
     0,
     {{20, 1, "Market", "-20", "-20"}, {20, 1, "Market", "-30", "-50"}}},
    {9,
     1,
     "Savings",
     "10000",
     0,
     0,
     40,
     {{10, 1, "Interest", "12.34", "10012.34"},
      {10, 1, "Interest", "12.40", "10024.74"},
      {10, 1, "Interest", "12.45", "10037.19"}}},
    {3, 2, "Car loan", "-5000", 0, 0, 0, {{30, 0, "Instalment", "250", "-4750"}}},
    {7, 0, "Empty", "0", 0, 0, 0, {}},
};

// Codes.fil in this order: main 10 declaring 1, main 20 declaring 2, sub 1
// of 20, sub 1 of 10 (behind another main), sub 2 of 20, a record of kind
// 2, main 30 declaring 0.
std::vector<OldCategory> Categories() {
    OldCategory junk = MainCategory(40, "Junk", 0);
    junk.Kind = 2;
    std::vector<OldCategory> list = {
        MainCategory(10, "Income", 1, 0x11),         MainCategory(20, "Food", 2, 0x22),
        SubCategory(20, 1, "Groceries", 0x33, 4),    SubCategory(10, 1, "Salary", 0x44, 5),
        SubCategory(20, 2, "Dining", 0x55, 6),       junk,
        MainCategory(30, "Car and the road ahe", 0),
    };
    list[6].Name.Length = 22;  // a damaged length byte: the name is cut to 20
    for (size_t c = 0; c < list.size(); ++c) {
        for (int m = 0; m < 24; ++m) {
            list[c].Summary.Amounts[m] = std::to_string(c + 1) + "." + std::to_string(m + 10);
        }
    }
    return list;
}

class WholeDataSetE2eTest : public DataSetFixture {
  protected:
    OldDataSet Describe() const {
        OldDataSet set;
        set.Control.PrinterPort = 2;
        set.Control.PrinterStartText = "\x1B@";
        set.Control.PauseBetweenPages = 1;
        set.Control.CurrentAccount = 0;
        set.Control.SupportFormfeed = 1;
        set.Control.CarriedOption = 7;
        set.Control.FiscalYearStart = {1989, 1, 1};
        set.Control.SecondDate = {1989, 12, 31};
        set.Control.Byte62 = 9;
        for (const Account& a : Accounts) {
            OldAccount old;
            old.Name = a.Name;
            old.Number = "No. " + std::to_string(a.FileNumber);
            old.FileNumber = a.FileNumber;
            old.Byte39 = 0x39;
            old.Byte41 = 0x41;
            old.RecordCount = 99;  // refreshed from the register by the run
            old.AccountType = a.Type;
            old.Byte45 = 0x45;
            old.Word46 = 0x4647;
            old.Balance = a.Balance;
            old.CurrentRecord = a.Current;
            old.TopRecord = a.Top;
            old.BottomRecord = a.Bottom;
            old.Byte64 = 0x64;
            for (const Entry& e : a.Entries) {
                OldRegisterRecord r;
                r.Date = {1989, 3, static_cast<uint8_t>(1 + old.Entries.size())};
                r.Description = TextField(e.Description.substr(0, 35));
                if (e.Description.size() > 35) r.Description.Length = 40;
                r.CategoryCode = e.Code;
                r.CategorySub = e.Sub;
                r.Amount = e.Amount;
                r.Balance = e.Balance;
                r.Byte63 = 0x63;
                r.Byte64 = 0x64;
                old.Entries.push_back(r);
            }
            set.Accounts.push_back(old);
        }
        set.Categories = Categories();
        for (int t = 0; t < 3; ++t) {
            for (int m = 0; m < 24; ++m) {
                set.SummaryTotals[t].Amounts[m] = std::to_string(100 * (t + 1) + m);
            }
        }
        set.BillsHeader.BillsByte = 4;
        for (int i = 0; i < 24; ++i) set.BillsHeader.BillsBlock[i] = static_cast<uint8_t>(i + 1);
        set.Bills = {
            {.Description = "Rent",
             .Byte21 = 1,
             .DueDate = {1989, 12, 1},
             .PayByDate = {1989, 12, 5},
             .AmountDue = "650",
             .Balance = "0",
             .Byte54 = 2},
            {.Description = "Phone",
             .DueDate = {1990, 1, 15},
             .AmountDue = "48.75",
             .Balance = "48.75"},
        };
        set.PhoneSettings = {.PhonePrintMode = 2,
                             .PhonePrintFormat = 3,
                             .EnvelopeLeftMargin = 200,
                             .EnvelopeTopMargin = 7};
        set.PhoneLabels = {"RET", "MAIL", "ENV"};
        set.Phones = {{"Ann", "1 High St"}, {"Bob", "2 Low Rd"}, {"Cy", "3 Mid Ln"}};
        set.Reminders = {
            {.Block0 = {1989, 12, 24}, .Byte10 = 1, .Text = "Gifts"},
            {.Block0 = {1990, 1, 2}, .Byte11 = 3, .Text = std::string(55, 'r')},
        };
        return set;
    }
};

TEST_F(WholeDataSetE2eTest, EveryFileComesOutByteForByte) {
    Write(Describe());
    const std::string oldPhone1 = DataFile("TB.PH1");
    const std::string oldPhone2 = DataFile("TB.PH2");
    const std::string oldReminders = DataFile("TB.RMD");

    HeadlessResult result = Run();
    ASSERT_EQ(result.ExitCode, 0) << result.Stderr;
    ASSERT_EQ(result.Screen[23], Padded("Congratulations!   Upgrade completed.")) << result.Stderr;

    // Registers and the account list, refreshed by the category pass.
    std::string accounts;
    for (const Account& a : Accounts) {
        AccountRecord record{};
        record.Name.Assign(a.Name);
        record.Number.Assign("No. " + std::to_string(a.FileNumber));
        record.FileNumber = a.FileNumber;
        record.Byte39 = 0x39;
        record.RecordCount = static_cast<int16_t>(a.Entries.size());
        record.AccountType = a.Type;
        record.Byte44 = 0x45;
        record.Word45 = 0x4647;
        record.Balance = Amount(a.Balance);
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
        std::snprintf(name, sizeof name, "ACCOUNT.%03d", a.FileNumber);
        EXPECT_EQ(YearFile(name), reg) << name;
    }
    EXPECT_EQ(YearFile("ACCOUNTS.FIL"), accounts);

    // Categories regrouped, with the uses of the checking and credit-card
    // entries: Income, Salary, Food, Groceries, Dining, Car.
    std::vector<OldCategory> old = Categories();
    struct Expected {
        size_t Old;  // index into Codes.fil's records
        uint8_t SubNumber, MainCode, Attribute, SubCount;
        uint16_t Uses;
    };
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
        record.Name.Assign(old[c.Old].Name.Chars.substr(0, 20));
        record.Attribute = c.Attribute;
        record.SubCount = c.SubCount;
        record.UseCount = c.Uses;
        categoryFile += Bytes(record);
        SummaryRecord summary{};
        for (int m = 0; m < 12; ++m) {
            summary.FirstSeries[m] =
                Amount(std::to_string(c.Old + 1) + "." + std::to_string(m + 10));
            summary.SecondSeries[m] =
                Amount(std::to_string(c.Old + 1) + "." + std::to_string(m + 22));
        }
        summaryFile += Bytes(summary);
    }
    EXPECT_EQ(YearFile("CATEGORY.FIL"), categoryFile);
    EXPECT_EQ(YearFile("SUMMARY.FIL"), summaryFile);
    std::string totals;
    for (int t = 0; t < 3; ++t) {
        SummaryRecord summary{};
        for (int m = 0; m < 12; ++m) {
            summary.FirstSeries[m] = Amount(std::to_string(100 * (t + 1) + m));
            summary.SecondSeries[m] = Amount(std::to_string(100 * (t + 1) + m + 12));
        }
        totals += Bytes(summary);
    }
    EXPECT_EQ(YearFile("SUMMARY.TOT"), totals);

    // Bills.
    BillRecord rent{};
    rent.Description.Assign("Rent");
    rent.Byte21 = 1;
    rent.DueDate = Date(1989, 12, 1);
    rent.PayByDate = Date(1989, 12, 5);
    rent.AmountDue = Amount("650");
    rent.Byte46 = 2;
    BillRecord phone{};
    phone.Description.Assign("Phone");
    phone.DueDate = Date(1990, 1, 15);
    phone.AmountDue = Amount("48.75");
    phone.Balance = Amount("48.75");
    EXPECT_EQ(YearFile("BILLS.FIL"), Bytes(rent) + Bytes(phone));

    // The new Control.Fil: the settings record.
    SettingsRecord settings{};
    settings.VersionMajor = 3;
    settings.VersionMinor = 5;
    settings.CurrentAccount = 5;  // 0 in the old header: the first account's
    settings.FiscalYearStart = Date(1989, 1, 1);
    settings.SecondDate = Date(1989, 12, 31);
    settings.Byte14 = 9;
    settings.BillsByte = 4;
    for (int i = 0; i < 24; ++i) settings.BillsBlock[i] = static_cast<uint8_t>(i + 1);
    EXPECT_EQ(YearFile("CONTROL.FIL"), Bytes(settings));

    // The phone files lose their header record; the entries are unchanged.
    EXPECT_EQ(DataFile("TB.PH1"), oldPhone1.substr(32));
    EXPECT_EQ(DataFile("TB.PH2"), oldPhone2.substr(256));

    // Reminders: 64-byte records, the 55-character text cut to 51.
    std::string reminders;
    for (size_t k = 1; k * 68 < oldReminders.size(); ++k) {
        const std::string oldRecord = oldReminders.substr(k * 68, 68);
        ReminderRecord record{};
        std::memcpy(reinterpret_cast<char*>(&record), oldRecord.data(), 12);
        uint8_t length = static_cast<uint8_t>(oldRecord[12]);
        record.Text.Assign(oldRecord.substr(13, std::min<size_t>(length, 51)));
        reminders += Bytes(record);
    }
    EXPECT_EQ(reminders.size(), 2u * 64);
    EXPECT_EQ(DataFile("TB.RMD"), reminders);

    // No work file and no earlier-version file is left.
    EXPECT_EQ(YearListing(),
              (std::vector<std::string>{"ACCOUNT.002", "ACCOUNT.003", "ACCOUNT.005", "ACCOUNT.007",
                                        "ACCOUNT.009", "ACCOUNTS.FIL", "BILLS.FIL", "CATEGORY.FIL",
                                        "CONTROL.FIL", "SUMMARY.FIL", "SUMMARY.TOT"}));
    EXPECT_FALSE(std::filesystem::exists(Data() + "/TEMP.RMD"));

    // The configuration holds the moved settings.
    const std::string config = ReadFile(work / "TB/TB.CFG");
    ASSERT_EQ(config.size(), sizeof(ConfigRecord));
    ConfigRecord saved{};
    std::memcpy(&saved, config.data(), sizeof saved);
    EXPECT_EQ(saved.DataDirectory.View(), "C:\\DATA\\");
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

TEST_F(WholeDataSetE2eTest, SecondRunStopsOnTheNewControlFile) {
    Write(Describe());
    ASSERT_EQ(Run().ExitCode, 0);
    const std::vector<std::string> before = YearListing();
    const std::string accounts = YearFile("ACCOUNTS.FIL");
    HeadlessResult again = Run("{Enter}{Enter}nn");
    ASSERT_EQ(again.ExitCode, 0) << again.Stderr;
    EXPECT_EQ(again.Screen[23], Padded("Error on File: Control.Fil"));
    EXPECT_EQ(again.Screen[24], Padded("Disk read error."));
    EXPECT_EQ(YearListing(), before);
    EXPECT_EQ(YearFile("ACCOUNTS.FIL"), accounts);
}

TEST_F(WholeDataSetE2eTest, UpModeConvertsOnlyThePhoneDirectoryAndReminders) {
    Write(Describe());
    const std::vector<std::string> before = YearListing();
    const std::string control = YearFile("CONTROL.FIL");
    const std::string oldPhone1 = DataFile("TB.PH1");
    HeadlessResult result = Run("{Enter}{Enter}yy", {"--", "uP"});
    ASSERT_EQ(result.ExitCode, 0) << result.Stderr;
    EXPECT_EQ(result.Screen[23], Padded("Congratulations!   Upgrade completed."));
    EXPECT_EQ(YearListing(), before);
    EXPECT_EQ(YearFile("CONTROL.FIL"), control);
    EXPECT_EQ(DataFile("TB.PH1"), oldPhone1.substr(32));
    EXPECT_EQ(DataFile("TB.RMD").size(), 2u * 64);
    EXPECT_TRUE(std::filesystem::exists(work / "TB/TB.CFG"));
}

TEST_F(WholeDataSetE2eTest, ADataSetMarkedConvertedIsLeftAlone) {
    OldDataSet set = Describe();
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
