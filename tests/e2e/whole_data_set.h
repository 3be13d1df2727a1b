// The data set of the whole-run tests: accounts of every type, categories
// with sub-categories out of order, bills, phone entries and reminders.
#pragma once

#include <string>
#include <vector>

#include "oldwriter/old_data_set.h"

namespace tb::testing {

using namespace oldwriter;

// One register entry as the test describes it, and its old and new forms.
struct Entry {
    // Main category code; a Sub of 0 means the main category itself. 99 in the list below matches
    // no category, so it must not count as a use.
    uint8_t Code;
    uint8_t Sub;
    std::string Description;
    // Amounts stay decimal text, so the writer of the old files and the expected records each make
    // their own binary form from the same source.
    std::string Amount;
    std::string Balance;
};

struct Account {
    // Gives the register its name, ACCOUNT.005 for 5. The list is out of numeric order on purpose
    // of the checks: the converted account list must keep this order.
    uint8_t FileNumber;
    uint8_t Type;
    std::string Name;
    // Independent of the entries: Household has 1234.56 here while its last entry stands at
    // 2301.05, so a balance recomputed from the register would show.
    std::string Balance;
    // Positions of the register view. If Bottom is not below the number of entries, Current and
    // Top are expected as 0: Household's 5 is below 6 and stays, Savings' 40 is not below 3.
    uint16_t Current, Top, Bottom;
    std::vector<Entry> Entries;
};

// Types 0 and 3 count towards category uses; 1 and 2 do not. Groceries therefore gets three uses,
// one from Household and two from Card, while the Savings entries add none to Salary.
inline const std::vector<Account> Accounts = {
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
inline std::vector<OldCategory> Categories() {
    OldCategory junk = MainCategory(40, "Junk", 0);
    // The conversion must drop this record and its summary, so position 5 is missing from the
    // expected categories.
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
            // Record 0 gets 1.10 to 1.33, record 1 gets 2.10 to 2.33. The 10 keeps two decimals;
            // without it 1.1 and 1.10 would be the same amount, and a misplaced one could go
            // unseen.
            list[c].Summary.Amounts[m] = std::to_string(c + 1) + "." + std::to_string(m + 10);
        }
    }
    return list;
}

inline OldDataSet WholeDataSet() {
    OldDataSet set;
    // Counted from zero: 2 becomes LPT3 in the configuration.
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
        // The filler bytes differ from one another within the record, so a field copied to the
        // wrong place shows in the byte comparison.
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
            // The size is taken before the push, so the entries fall on 1 March, 2 March and so
            // on.
            r.Date = {1989, 3, static_cast<uint8_t>(1 + old.Entries.size())};
            r.Description = TextField(e.Description.substr(0, 35));
            // Set after the assignment, which replaces the whole field. The 47-character Bistro
            // text is cut to 35 but claims 40, and the run must still give 35.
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
            // The three records hold 100 to 123, 200 to 223 and 300 to 323, so no amount occurs
            // twice.
            set.SummaryTotals[t].Amounts[m] = std::to_string(100 * (t + 1) + m);
        }
    }
    set.BillsHeader.BillsByte = 4;
    for (int i = 0; i < 24; ++i) set.BillsHeader.BillsBlock[i] = static_cast<uint8_t>(i + 1);
    // Fields not named keep their defaults; the second bill has no pay-by date, which must come
    // out as zeros.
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
    // These settings and the labels end up in TB.CFG, not in a data file.
    set.PhoneSettings = {.PhonePrintMode = 2,
                         .PhonePrintFormat = 3,
                         .EnvelopeLeftMargin = 200,
                         .EnvelopeTopMargin = 7};
    set.PhoneLabels = {"RET", "MAIL", "ENV"};
    // The quotes and the backslash must pass through unchanged.
    set.Phones = {{"Ann", "1 High St"}, {"Bob", "2 Low Rd"}, {"Cy \"Doc\" O\\Neil", "3 Mid Ln"}};
    set.Reminders = {
        {.Block0 = {1989, 12, 24}, .Byte10 = 1, .Text = "Gifts"},
        {.Block0 = {1990, 1, 2}, .Byte11 = 3, .Text = std::string(55, 'r')},
    };
    return set;
}

}  // namespace tb::testing
