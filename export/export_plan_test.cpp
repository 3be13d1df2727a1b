/*
 * Builds small data sets in memory, plans them with PlanExport and checks the plan's paths,
 * assertion states, order, pairs and openings. The helpers stack up: Amount and DateOf feed Entry,
 * entries go into an Account, and accounts go into the Years of a set, mostly with the categories
 * that Year gives. The tests find points by index and so depend on the layout of Points: for each
 * year and account the opening comes first, then the entries as listed. With one account,
 * Points[0] is its opening and Points[n] its nth entry.
 */
#include "export/export_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "core/calendar.h"

namespace tb::exports {
namespace {

// The data set stores amounts as Real6 while the plan holds ExactDecimal, which is why the tests
// compare planned amounts through DecimalText.
Real6 Amount(const std::string& text) {
    Real6 value;
    Real6FromDecimal(text, value);
    return value;
}

// The weekday is worked out from the other three, so the date agrees with itself. The casts expect
// a year that fits 16 bits and a month and day that fit 8.
Date5 DateOf(int year, int month, int day) {
    Date5 date;
    date.Year.Set(static_cast<uint16_t>(year));
    date.Month = static_cast<uint8_t>(month);
    date.Day = static_cast<uint8_t>(day);
    date.DayOfWeek = Weekday(year, month, day);
    return date;
}

// Only the day varies, within March 1989; a test that needs another year or no date overwrites
// Date afterwards. With the categories of Year, code 7 and sub 0 is Pay, code 5 and sub 1 is
// Home:Rent.
ExportEntry Entry(int day, uint8_t code, uint8_t sub, const char* amount, const char* balance) {
    return {DateOf(1989, 3, day), code, sub, Amount(amount), Amount(balance), "entry"};
}

// Tests rely on what is absent here too: code 9 and sub-category 3 of code 5 name no category.
ExportYear Year(int year) {
    ExportYear result;
    result.Year = year;
    // Each record has its sub-category number (0 for a main category), its code, the number of its
    // sub-categories and its name. Rent and Power belong to Home through the shared code 5.
    result.Categories = {
        {0, 5, 2, "Home"}, {1, 5, 0, "Rent"}, {2, 5, 0, "Power"}, {0, 7, 0, "Pay"}};
    return result;
}

// Type 0 ends up under assets and 3 under liabilities:Credit Card. The file number must be a
// single digit, since the register name is "Account.00" followed by it. The stored balance matters
// to the opening only when there are no entries.
ExportAccount Account(const char* name, uint8_t fileNumber, uint8_t type, const char* balance,
                      std::vector<ExportEntry> entries) {
    return {name,
            "",
            fileNumber,
            type,
            Amount(balance),
            "Account.00" + std::to_string(fileNumber),
            std::move(entries)};
}

// Months and days are not padded, so 1 January 1989 reads "1989-1-1", unlike the "1989-03-02" of
// the plan's messages.
std::string DayText(long day) {
    int y = 0, m = 0, d = 0;
    DateOfDayNumber(day, y, m, d);
    return std::to_string(y) + "-" + std::to_string(m) + "-" + std::to_string(d);
}

// The reference points into plan.Counterparts, so it is good only while the plan lives and that
// vector is unchanged.
const PlanCounterpart& CounterpartOf(const ExportPlan& plan, const PlanPoint& point) {
    return plan.Counterparts[point.Counterpart];
}

TEST(ExportPlanTest, CategoriesTakeTheSideOfTheirTotalAndSubCategoriesStayUnderTheirMain) {
    ExportDataSet set;
    set.Years.push_back(Year(1989));
    // The stored balances follow the amounts from an opening of 10 - 10 = 0, through 10, 20, 15,
    // 14, 15 and 25 to 30, which is why no disagreement is expected at the end.
    set.Years[0].Accounts.push_back(
        Account("Bank", 1, 0, "30",
                {Entry(1, 7, 0, "10", "10"), Entry(2, 7, 0, "10", "20"), Entry(3, 7, 0, "-5", "15"),
                 Entry(4, 5, 1, "-1", "14"), Entry(5, 5, 2, "1", "15"), Entry(6, 9, 0, "10", "25"),
                 Entry(7, 5, 3, "5", "30")}));
    ExportPlan plan;
    PlanExport(set, ExportFormat::Hledger, plan);
    ASSERT_EQ(plan.Points.size(), 8u);
    EXPECT_EQ(CounterpartOf(plan, plan.Points[1]).Path, "income:Pay");  // a total of 15
    EXPECT_EQ(CounterpartOf(plan, plan.Points[3]).Path, "income:Pay");
    // Home: -1 and 1, a total of zero, and its sub-category beyond the
    // two it has names no category.
    EXPECT_EQ(CounterpartOf(plan, plan.Points[4]).Path, "expenses:Home:Rent");
    EXPECT_EQ(CounterpartOf(plan, plan.Points[4]).Original, "Home:Rent");
    EXPECT_EQ(CounterpartOf(plan, plan.Points[4]).QifCategory, "Home:Rent");
    EXPECT_EQ(CounterpartOf(plan, plan.Points[5]).Path, "expenses:Home:Power");
    // The entry with code 9.
    EXPECT_EQ(CounterpartOf(plan, plan.Points[6]).Path, "expenses:Uncategorised");
    // The 5.00 with sub-category 3 must not count towards Home either: -1 + 1 + 5 is above zero
    // and would move Home to the income side.
    EXPECT_EQ(CounterpartOf(plan, plan.Points[7]).Path, "expenses:Uncategorised");
    EXPECT_TRUE(plan.Disagreements.empty());
}

// The check adds up the amounts and does not restart from a stored balance that is off. The second
// entry gives 10 + 10 = 20 against a stored 15; the third gives 20 + 5 = 25 and holds, where going
// on from 15 would give 20 and blame it too.
TEST(ExportPlanTest, OnlyTheEntryWhoseStoredBalanceIsOffDisagrees) {
    ExportDataSet set;
    set.Years.push_back(Year(1989));
    set.Years[0].Accounts.push_back(Account(
        "Bank", 1, 0, "25",
        {Entry(1, 7, 0, "10", "10"), Entry(2, 7, 0, "10", "15"), Entry(3, 7, 0, "5", "25")}));
    ExportPlan plan;
    PlanExport(set, ExportFormat::Hledger, plan);
    ASSERT_EQ(plan.Points.size(), 4u);
    EXPECT_EQ(DecimalText(plan.Points[0].Amount), "0.00");  // the opening: 10 - 10
    EXPECT_EQ(plan.Points[1].State, AssertionState::Holds);
    EXPECT_EQ(plan.Points[2].State, AssertionState::Disagrees);
    EXPECT_EQ(plan.Points[3].State, AssertionState::Holds);
    ASSERT_EQ(plan.Disagreements.size(), 1u);
    // Records count from 0, so the second entry is record 1.
    EXPECT_EQ(plan.Disagreements[0],
              "1989 Account.001 \"Bank\" record 1 1989-03-02 \"entry\": stored balance 15.00, "
              "the amounts add up to 20.00");
}

TEST(ExportPlanTest, AssertionsOutOfDateOrderAreNotChecked) {
    ExportDataSet set;
    set.Years.push_back(Year(1989));
    set.Years[0].Accounts.push_back(Account("Bank", 1, 0, "4",
                                            {Entry(5, 7, 0, "1", "1"), Entry(3, 7, 0, "1", "2"),
                                             Entry(7, 7, 0, "1", "3"), Entry(7, 7, 0, "1", "4")}));
    ExportPlan plan;
    PlanExport(set, ExportFormat::Beancount, plan);
    ASSERT_EQ(plan.Points.size(), 5u);
    // The opening is dated 1 January, before every entry.
    EXPECT_EQ(DayText(plan.Points[0].Day), "1989-1-1");
    EXPECT_EQ(plan.Points[0].State, AssertionState::Holds);
    // In date order the entry of the 3rd is added first, giving 1 against its stored 2, and the
    // entry of the 5th then gives 2 against its stored 1. By the 7th both are in, so 3 and 4 hold
    // again.
    EXPECT_EQ(plan.Points[1].State, AssertionState::OutOfOrder);
    EXPECT_EQ(plan.Points[2].State, AssertionState::OutOfOrder);
    EXPECT_EQ(plan.Points[3].State, AssertionState::Holds);
    EXPECT_EQ(plan.Points[4].State, AssertionState::Holds);
    EXPECT_FALSE(plan.Points[3].LastOfDay);  // another entry of the 7th follows
    EXPECT_TRUE(plan.Points[4].LastOfDay);
    // In date order: opening, the 3rd, the 5th, then the two of the 7th.
    const std::vector<uint32_t> expected = {0, 2, 1, 3, 4};
    // The opening amounts to 1 - 1 = 0, yet its index stays in Order.
    EXPECT_EQ(plan.Order, expected);
}

TEST(ExportPlanTest, FiscalYearsContinueOneAccountAndTwinsGetTheirFileNumber) {
    ExportDataSet set;
    set.Years.push_back(Year(1989));
    set.Years.push_back(Year(1990));
    set.Years[0].Accounts = {Account("Card", 1, 3, "-5", {Entry(1, 7, 0, "-5", "-5")}),
                             Account("Card", 2, 3, "7", {})};
    ExportEntry undated = Entry(1, 7, 0, "-1", "-9");
    // Entry gives a date to whatever it makes, so it is cleared here.
    undated.Date = {};
    set.Years[1].Accounts = {Account("Card", 1, 3, "-9", {Entry(1, 7, 0, "-1", "-8"), undated})};
    // Moved out of March 1989 into its own fiscal year; the undated entry after it must take over
    // this date.
    set.Years[1].Accounts[0].Entries[0].Date = DateOf(1990, 2, 1);
    ExportPlan plan;
    PlanExport(set, ExportFormat::Hledger, plan);
    // The suffixed names differ from the plain one, so the 1990 register becomes a third account
    // instead of continuing one of the twins.
    ASSERT_EQ(plan.Accounts.size(), 3u);
    EXPECT_EQ(plan.Accounts[0].Path, "liabilities:Credit Card:Card-1");
    EXPECT_EQ(plan.Accounts[1].Path, "liabilities:Credit Card:Card-2");
    // 1990 has one "Card" only, which is then the plain name.
    EXPECT_EQ(plan.Accounts[2].Path, "liabilities:Credit Card:Card");
    // Opening and entry of the first card, the opening alone of the second, then opening and two
    // entries of 1990.
    ASSERT_EQ(plan.Points.size(), 6u);
    EXPECT_EQ(DecimalText(plan.Points[2].Amount), "7.00");  // no entries: the stored Balance
    // The first stored balance minus its amount: -8 - (-1) = -7.
    EXPECT_EQ(DecimalText(plan.Points[3].Balance), "-7.00");
    // The entry without a date takes the date of the one before it.
    EXPECT_EQ(DayText(plan.Points[5].Day), "1990-2-1");
    ASSERT_FALSE(plan.Notes.empty());
    EXPECT_EQ(plan.Notes[0], "1990 Account.001 record 1: no date, dated as the entry before it");
    EXPECT_TRUE(plan.Disagreements.empty());
}

// The side of "Pay" (code 7) from the total of its entries, whatever
// the number of each sign; "Home" (code 5) has no entries and is declared
// an expense.
TEST(ExportPlanTest, TheSideIsTheTotals) {
    struct Case {
        std::vector<const char*> Amounts;
        const char* Path;
    };
    // In the first two cases the sign of the total is the opposite of that of most entries: -500 +
    // 200 + 200 = -100 is an expense, though two of the three are positive. A total of exactly
    // zero is an expense, and 0.01 is enough for income.
    const Case cases[] = {
        {{"-500", "200", "200"}, "expenses:Pay"},
        {{"500", "-200", "-200"}, "income:Pay"},
        {{"-1", "1"}, "expenses:Pay"},
        {{"0.01"}, "income:Pay"},
    };
    for (const Case& c : cases) {
        ExportDataSet set;
        set.Years.push_back(Year(1989));
        std::vector<ExportEntry> entries;
        for (std::size_t e = 0; e < c.Amounts.size(); ++e)
            entries.push_back(Entry(static_cast<int>(e + 1), 7, 0, c.Amounts[e], "0"));
        // The stored balances are all "0" and need not match the amounts; this test looks only at
        // sides.
        set.Years[0].Accounts.push_back(Account("Bank", 1, 0, "0", entries));
        ExportPlan plan;
        PlanExport(set, ExportFormat::Hledger, plan);
        EXPECT_EQ(CounterpartOf(plan, plan.Points[1]).Path, c.Path) << c.Amounts.size();
        const auto home =
            std::find_if(plan.Counterparts.begin(), plan.Counterparts.end(),
                         [](const PlanCounterpart& k) { return k.Original == "Home"; });
        ASSERT_NE(home, plan.Counterparts.end());
        EXPECT_EQ(home->Path, "expenses:Home");
        EXPECT_NE(home->FirstDay, LONG_MAX);  // declared, though without entries
    }
}

// Names that map onto one another stay apart; a main category named as
// its side is not repeated; the two accounts of our own keep their names.
TEST(ExportPlanTest, NamesNeverMerge) {
    struct Case {
        ExportFormat Format;
        std::vector<std::string> Expected;  // the paths of the list's records, in order
    };
    // Beancount turns slash, blank and colon alike into "-", so four names meet at Auto-Gas and
    // get up to -4. The other two formats keep slash and blank, and only "Auto:Gas" and "Auto-Gas"
    // collide, since a colon separates levels.
    const Case cases[] = {
        {ExportFormat::Beancount,
         {"Expenses:Auto-Gas", "Expenses:Auto-Gas-2", "Expenses:Uncategorised-2", "Income:Income",
          "Income:Salary", "Expenses:Category-9", "Expenses:Auto-Gas-3", "Expenses:Auto-Gas-4"}},
        {ExportFormat::Hledger,
         {"expenses:Auto/Gas", "expenses:Auto Gas", "expenses:Uncategorised-2", "income:Income",
          "income:Salary", "expenses:Category 9", "expenses:Auto-Gas", "expenses:Auto-Gas-2"}},
        {ExportFormat::GnuCash,
         {"Expenses:Auto/Gas", "Expenses:Auto Gas", "Expenses:Uncategorised-2", "Income:Income",
          "Income:Salary", "Expenses:Category 9", "Expenses:Auto-Gas", "Expenses:Auto-Gas-2"}},
    };
    for (const Case& c : cases) {
        ExportDataSet set;
        ExportYear& year = set.Years.emplace_back();
        year.Year = 1989;
        year.Categories = {{0, 1, 0, "Auto/Gas"},      {0, 2, 0, "Auto Gas"},
                           {0, 3, 0, "Uncategorised"}, {0, 4, 1, "Income"},
                           {1, 4, 0, "Salary"},        {0, 9, 0, ""},
                           {0, 10, 0, "Auto:Gas"},     {0, 11, 0, "Auto-Gas"}};
        // The only entry, 100 to Salary, makes the total of code 4 positive and so takes both
        // Income and Salary to the income side; the rest have no entries and are expenses.
        year.Accounts.push_back(Account("Bank", 1, 0, "100", {Entry(1, 4, 1, "100", "100")}));
        ExportPlan plan;
        PlanExport(set, c.Format, plan);
        std::vector<std::string> paths;
        // The first two counterparts are the plan's own; the categories follow in list order.
        for (std::size_t k = UncategorisedCounterpart + 1; k < plan.Counterparts.size(); ++k)
            paths.push_back(plan.Counterparts[k].Path);
        EXPECT_EQ(paths, c.Expected);
        EXPECT_EQ(plan.Counterparts[UncategorisedCounterpart].Path,
                  TopLevelName(c.Format, TopLevel::Expenses) + ":Uncategorised");
        std::vector<std::string> qif;
        for (std::size_t k = UncategorisedCounterpart + 1; k < plan.Counterparts.size(); ++k)
            qif.push_back(plan.Counterparts[k].QifCategory);
        // The same for each format tried. QIF names carry no side, so Salary keeps its main
        // category, and "Uncategorised" is free here and needs no suffix.
        const std::vector<std::string> expectedQif = {
            "Auto-Gas",      "Auto Gas",   "Uncategorised", "Income",
            "Income:Salary", "Category 9", "Auto-Gas-2",    "Auto-Gas-3"};
        EXPECT_EQ(qif, expectedQif);
    }
}

// Which entries of a small data set pair: two accounts, Bank (file 1) and
// Card (file 2), and a third, Cash (file 3), on 1989-03-DAY.
TEST(ExportPlanTest, ATransferPairsOnlyWithItsOneCounterpart) {
    // Paired counts transfers, Unpaired counts entries. In "two counterparts" all three entries
    // count: Bank's has two to choose from, and the one counterpart of Card's and of Cash's has
    // another.
    struct Case {
        const char* What;
        std::vector<ExportEntry> Bank, Card, Cash;
        bool Pair;
        std::size_t Paired, Unpaired;
    };
    // In "another entry between", ties within a day follow account order, so Bank's entry of 1
    // falls between the -5 and Card's 5. The pair is left apart, but not counted as unpaired.
    const Case cases[] = {
        {"one each way", {Entry(1, 7, 0, "-5", "-5")}, {Entry(1, 7, 0, "5", "5")}, {}, true, 1, 0},
        {"one side without a category",
         {Entry(1, 7, 0, "-5", "-5")},
         {Entry(1, 9, 0, "5", "5")},
         {},
         true,
         1,
         0},
        {"other categories",
         {Entry(1, 7, 0, "-5", "-5")},
         {Entry(1, 5, 1, "5", "5")},
         {},
         true,
         0,
         0},
        {"other days", {Entry(1, 7, 0, "-5", "-5")}, {Entry(2, 7, 0, "5", "5")}, {}, true, 0, 0},
        {"the same sign", {Entry(1, 7, 0, "5", "5")}, {Entry(1, 7, 0, "5", "5")}, {}, true, 0, 0},
        {"one account", {Entry(1, 7, 0, "-5", "-5"), Entry(1, 7, 0, "5", "0")}, {}, {}, true, 0, 0},
        {"two counterparts",
         {Entry(1, 7, 0, "-5", "-5")},
         {Entry(1, 7, 0, "5", "5")},
         {Entry(1, 7, 0, "5", "5")},
         true,
         0,
         3},
        {"another entry between",
         {Entry(1, 7, 0, "-5", "-5"), Entry(1, 7, 0, "1", "-4")},
         {Entry(1, 7, 0, "5", "5")},
         {},
         true,
         0,
         0},
        {"pairing off", {Entry(1, 7, 0, "-5", "-5")}, {Entry(1, 7, 0, "5", "5")}, {}, false, 0, 0},
    };
    for (const Case& c : cases) {
        ExportDataSet set;
        set.Years.push_back(Year(1989));
        set.Years[0].Accounts = {Account("Bank", 1, 0, "0", c.Bank),
                                 Account("Card", 2, 3, "0", c.Card),
                                 Account("Cash", 3, 0, "0", c.Cash)};
        ExportPlan plan;
        PlanExport(set, ExportFormat::Hledger, plan, 1, {c.Pair});
        EXPECT_EQ(plan.PairedTransfers, c.Paired) << c.What;
        EXPECT_EQ(plan.UnpairedTransfers, c.Unpaired) << c.What;
        std::size_t writes = 0, within = 0;
        for (uint32_t i = 0; i < plan.Points.size(); ++i) {
            const PlanPoint& point = plan.Points[i];
            if (point.Role == PointRole::PairWrites) ++writes;
            if (point.Role == PointRole::PairWithin) ++within;
            if (point.Pair == NoPair) continue;
            // The link must run both ways, because a writer reaches the second entry through the
            // first one's Pair.
            EXPECT_EQ(plan.Points[point.Pair].Pair, i) << c.What;
            EXPECT_NE(plan.Points[point.Pair].Account, point.Account) << c.What;
        }
        // One point of each role per transfer: a second PairWrites would write the transfer twice,
        // and none would lose it, as PairWithin is skipped.
        EXPECT_EQ(writes, c.Paired) << c.What;
        EXPECT_EQ(within, c.Paired) << c.What;
    }
}

TEST(ExportPlanTest, AnOpeningThatChangesNothingIsLeftOut) {
    ExportDataSet set;
    set.Years.push_back(Year(1989));
    set.Years.push_back(Year(1990));
    set.Years[0].Accounts = {Account("Bank", 1, 0, "10", {Entry(1, 7, 0, "10", "10")})};
    set.Years[1].Accounts = {Account("Bank", 1, 0, "10", {}), Account("New", 2, 0, "0", {})};
    ExportPlan plan;
    PlanExport(set, ExportFormat::Hledger, plan);
    // Omitted openings keep their place in Points, so the indexes below do not shift.
    ASSERT_EQ(plan.Points.size(), 4u);
    EXPECT_EQ(plan.Points[0].Role, PointRole::Omitted);  // 0 before the first entry
    EXPECT_EQ(plan.Points[1].Role, PointRole::Alone);
    EXPECT_EQ(plan.Points[2].Role, PointRole::Omitted);  // 1990 opens where 1989 closed
    // A new account with a stored balance of 0 would go from 0 to 0.
    EXPECT_EQ(plan.Points[3].Role, PointRole::Omitted);
}

}  // namespace
}  // namespace tb::exports
