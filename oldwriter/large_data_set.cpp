/*
 * Builds a data set in memory whose size follows from the two arguments alone, with no random
 * values, so equal arguments give equal data. Accounts and their entries come first; categories,
 * bills, phone entries and reminders are then scaled to the number of accounts. Nothing is written
 * to disk here.
 */
#include "oldwriter/large_data_set.h"

#include <algorithm>
#include <string>
#include <utility>

namespace tb::oldwriter {

OldDataSet LargeDataSet(int accounts, int entries) {
    OldDataSet set;
    for (int a = 1; a <= accounts; ++a) {
        // File numbers are one byte, so they stay distinct only up to 255 accounts.
        OldAccount account{.Name = "Account " + std::to_string(a),
                           .FileNumber = static_cast<uint8_t>(a),
                           .AccountType = static_cast<uint8_t>(a % 4),
                           .Balance = "1234.56"};
        account.Entries.reserve(static_cast<size_t>(entries));
        for (int e = 0; e < entries; ++e) {
            // Days stop at 28 so that the date exists in any month. Sub-category numbers run from
            // 0, the main category itself, to 9, matching the nine sub-categories made below.
            // Entry 1234 has amount 234.25 and balance 1234.75; the balances are not running sums.
            account.Entries.push_back(
                {.Date = {1989, static_cast<uint8_t>(1 + e % 12), static_cast<uint8_t>(1 + e % 28)},
                 .Description = "Entry " + std::to_string(e),
                 .CategoryCode = static_cast<uint8_t>(1 + e % 200),
                 .CategorySub = static_cast<uint8_t>(e % 10),
                 .Amount = std::to_string(e % 1000) + ".25",
                 .Balance = std::to_string(e) + ".75"});
        }
        set.Accounts.push_back(std::move(account));
    }
    // Scales a count meant for 255 accounts, rounding down but never below 1: with one account,
    // 5000 gives 19 and 200 gives 1.
    const auto share = [accounts](int full) { return std::max(1, full * accounts / 255); };
    // Main categories of 9 sub-categories each: 2,000 categories in all.
    for (int m = 1; m <= share(200); ++m) {
        set.Categories.push_back(
            MainCategory(static_cast<uint8_t>(m), "Main " + std::to_string(m), 9));
        for (int s = 1; s <= 9; ++s) {
            set.Categories.push_back(SubCategory(static_cast<uint8_t>(m), static_cast<uint8_t>(s),
                                                 "Sub " + std::to_string(s)));
        }
    }
    for (OldCategory& category : set.Categories) {
        for (AmountField& amount : category.Summary.Amounts) amount = "12.5";
    }
    for (int b = 0; b < share(5000); ++b) {
        set.Bills.push_back(
            {.Description = "Bill " + std::to_string(b), .AmountDue = "10.5", .Balance = "2"});
    }
    for (int p = 0; p < share(5000); ++p) {
        set.Phones.push_back({"Name " + std::to_string(p), "Address " + std::to_string(p)});
    }
    for (int r = 0; r < share(5000); ++r) {
        set.Reminders.push_back({.Text = "Reminder " + std::to_string(r)});
    }
    return set;
}

}  // namespace tb::oldwriter
