/*
 * Checks that the number of threads has no influence on the text. One generated data set is
 * planned and written in all four formats, first on one thread and then on five, and the two
 * strings are compared whole. The data set is large enough to split the journal into more than one
 * run, and it mixes dates, categories and balances so that the various branches of the writers are
 * reached.
 */
#include "export/export_writers.h"

#include <gtest/gtest.h>

#include <string>

#include "core/calendar.h"

namespace tb::exports {
namespace {

// Enough entries for many runs of transactions, over several accounts and
// days, some of their balances off.
ExportDataSet ManyEntries() {
    ExportDataSet set;
    ExportYear& year = set.Years.emplace_back();
    year.Year = 1989;
    year.Categories = {{0, 1, 1, "Main"}, {1, 1, 0, "Sub"}};
    for (uint8_t a = 1; a <= 3; ++a) {
        ExportAccount& account = year.Accounts.emplace_back();
        account.Name = "Account " + std::to_string(a);
        account.FileNumber = a;
        account.AccountType = static_cast<uint8_t>(a % 4);
        account.RegisterName = "Account.00" + std::to_string(a);
        Real6 balance;
        for (int e = 0; e < 6000; ++e) {
            ExportEntry& entry = account.Entries.emplace_back();
            // Days stay within 1 to 28, valid in every month. The month changes with each entry
            // and returns to January after twelve, so the dates run out of order.
            const long day = DayNumber(1989, 1 + e % 12, 1 + e % 28);
            int y = 0, m = 0, d = 0;
            DateOfDayNumber(day, y, m, d);
            entry.Date.Year.Set(static_cast<uint16_t>(y));
            entry.Date.Month = static_cast<uint8_t>(m);
            entry.Date.Day = static_cast<uint8_t>(d);
            entry.Date.DayOfWeek = WeekdayOfDayNumber(day);
            entry.CategoryCode = 1;
            entry.CategorySub = static_cast<uint8_t>(e % 2);
            // Amounts go from -50.25 to 49.25, so both signs occur.
            Real6FromDecimal(std::to_string(e % 100 - 50) + ".25", entry.Amount);
            Real6Add(balance, entry.Amount, balance);
            // Every seventh entry stores its index in place of the running sum, which gives
            // balances that do not add up.
            entry.Balance = e % 7 == 0 ? Real6FromInt(e) : balance;
            // The semicolon makes hledger and ledger rewrite the description and keep the original
            // as a tag.
            entry.Description = "Entry; " + std::to_string(e);
        }
        account.Balance = balance;
    }
    return set;
}

std::string Written(const ExportDataSet& set, ExportFormat format, unsigned threads) {
    ExportPlan plan;
    PlanExport(set, format, plan, threads);
    std::string text;
    const TextSink sink = [&text](std::string_view piece) { text += piece; };
    if (format == ExportFormat::Qif) {
        WriteQif(set, plan, sink, threads);
    } else {
        WriteJournal(set, plan, "", "heading", sink, threads);
    }
    return text;
}

// The text made on several threads is the text made on one: 18,003
// transactions, more than one run of them, and three accounts for QIF.
TEST(ExportWritersTest, ThreadsMakeTheSameTextAsOne) {
    const ExportDataSet set = ManyEntries();
    for (const ExportFormat format : {ExportFormat::Hledger, ExportFormat::Ledger,
                                      ExportFormat::Beancount, ExportFormat::Qif}) {
        const std::string one = Written(set, format, 1);
        // Without a lower bound two empty texts would pass as equal.
        EXPECT_GT(one.size(), 500000u);
        EXPECT_EQ(Written(set, format, 5), one) << static_cast<int>(format);
    }
}

}  // namespace
}  // namespace tb::exports
