/*
 * Builds small data sets by hand, runs PlanExport on them and compares the plan with figures that
 * can be worked out from the entries. The helpers make dates, entries, years and accounts from
 * plain numbers and decimal text, so a test reads as a table. A plan holds an opening point for an
 * account and then one point per entry; with a single account, Points[0] is the opening and
 * Points[i] the i-th entry counted from one, which is how the tests index it.
 */
#include "export/export_plan.h"

#include <gtest/gtest.h>

#include <string>

#include "core/calendar.h"

namespace tb::exports {
namespace {

Real6 Amount(const std::string& text) {
    Real6 value;
    Real6FromDecimal(text, value);
    return value;
}

Date5 DateOf(int year, int month, int day) {
    Date5 date;
    date.Year.Set(static_cast<uint16_t>(year));
    date.Month = static_cast<uint8_t>(month);
    date.Day = static_cast<uint8_t>(day);
    date.DayOfWeek = Weekday(year, month, day);
    return date;
}

// Amount and balance are given separately, so a test can store a balance that the amounts do not
// reach. The month is March 1989 throughout.
ExportEntry Entry(int day, uint8_t code, uint8_t sub, const char* amount, const char* balance) {
    return {DateOf(1989, 3, day), code, sub, Amount(amount), Amount(balance), "entry"};
}

ExportYear Year(int year) {
    ExportYear result;
    result.Year = year;
    // The first number is the sub-category, 0 for a main category; the second is the code a main
    // shares with its subs; the third is how many subs it has. Code 5 with sub 2 is thus
    // Home:Power, and code 9 names nothing.
    result.Categories = {
        {0, 5, 2, "Home"}, {1, 5, 0, "Rent"}, {2, 5, 0, "Power"}, {0, 7, 0, "Pay"}};
    return result;
}

// File numbers must have one digit, as two fixed zeros go before them: 1 gives Account.001.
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

std::string DayText(long day) {
    int y = 0, m = 0, d = 0;
    DateOfDayNumber(day, y, m, d);
    return std::to_string(y) + "-" + std::to_string(m) + "-" + std::to_string(d);
}

const PlanCounterpart& CounterpartOf(const ExportPlan& plan, const PlanPoint& point) {
    return plan.Counterparts[point.Counterpart];
}

TEST(ExportPlanTest, CategoriesTakeTheSideOfMostEntriesAndSubCategoriesStayUnderTheirMain) {
    ExportDataSet set;
    set.Years.push_back(Year(1989));
    // The last entry, code 5 with sub 3, must not count for Home: with it two of three would be
    // positive and Home would move to income.
    set.Years[0].Accounts.push_back(
        Account("Bank", 1, 0, "30",
                {Entry(1, 7, 0, "10", "10"), Entry(2, 7, 0, "10", "20"), Entry(3, 7, 0, "-5", "15"),
                 Entry(4, 5, 1, "-1", "14"), Entry(5, 5, 2, "1", "15"), Entry(6, 9, 0, "10", "25"),
                 Entry(7, 5, 3, "5", "30")}));
    ExportPlan plan;
    PlanExport(set, ExportFormat::Hledger, plan);
    ASSERT_EQ(plan.Points.size(), 8u);
    EXPECT_EQ(CounterpartOf(plan, plan.Points[1]).Path, "income:Pay");  // 2 of 3 positive
    EXPECT_EQ(CounterpartOf(plan, plan.Points[3]).Path, "income:Pay");
    // Home: one entry each way, a tie, and its sub-category beyond the
    // two it has names no category.
    EXPECT_EQ(CounterpartOf(plan, plan.Points[4]).Path, "expenses:Home:Rent");
    EXPECT_EQ(CounterpartOf(plan, plan.Points[4]).Original, "Home:Rent");
    EXPECT_EQ(CounterpartOf(plan, plan.Points[4]).QifCategory, "Home:Rent");
    EXPECT_EQ(CounterpartOf(plan, plan.Points[5]).Path, "expenses:Home:Power");
    EXPECT_EQ(CounterpartOf(plan, plan.Points[6]).Path, "expenses:Uncategorised");
    EXPECT_EQ(CounterpartOf(plan, plan.Points[7]).Path, "expenses:Uncategorised");
    EXPECT_TRUE(plan.Disagreements.empty());
}

TEST(ExportPlanTest, OnlyTheEntryWhoseStoredBalanceIsOffDisagrees) {
    ExportDataSet set;
    set.Years.push_back(Year(1989));
    // The amounts sum to 10, 20, 25 against stored 10, 15, 25. The third holds because the check
    // goes on from the summed 20; going on from the stored 15 it would reach 20 and disagree as
    // well.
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
    EXPECT_EQ(plan.Disagreements[0],
              "1989 Account.001 \"Bank\" record 1 1989-03-02 \"entry\": stored balance 15.00, "
              "the amounts add up to 20.00");
}

TEST(ExportPlanTest, AssertionsOutOfDateOrderAreNotChecked) {
    ExportDataSet set;
    set.Years.push_back(Year(1989));
    // The stored balances add up in file order. By date the entry of the 3rd comes first, with a
    // sum of 1 against its stored 2, so neither it nor the 5th can be asserted; by the 7th both
    // are in and the sums meet again.
    set.Years[0].Accounts.push_back(Account("Bank", 1, 0, "4",
                                            {Entry(5, 7, 0, "1", "1"), Entry(3, 7, 0, "1", "2"),
                                             Entry(7, 7, 0, "1", "3"), Entry(7, 7, 0, "1", "4")}));
    ExportPlan plan;
    PlanExport(set, ExportFormat::Beancount, plan);
    ASSERT_EQ(plan.Points.size(), 5u);
    // The opening is dated 1 January, before every entry.
    EXPECT_EQ(DayText(plan.Points[0].Day), "1989-1-1");
    EXPECT_EQ(plan.Points[0].State, AssertionState::Holds);
    EXPECT_EQ(plan.Points[1].State, AssertionState::OutOfOrder);
    EXPECT_EQ(plan.Points[2].State, AssertionState::OutOfOrder);
    EXPECT_EQ(plan.Points[3].State, AssertionState::Holds);
    EXPECT_EQ(plan.Points[4].State, AssertionState::Holds);
    EXPECT_FALSE(plan.Points[3].LastOfDay);  // another entry of the 7th follows
    EXPECT_TRUE(plan.Points[4].LastOfDay);
    // In date order: opening, the 3rd, the 5th, then the two of the 7th.
    const std::vector<uint32_t> expected = {0, 2, 1, 3, 4};
    EXPECT_EQ(plan.Order, expected);
}

TEST(ExportPlanTest, FiscalYearsContinueOneAccountAndTwinsGetTheirFileNumber) {
    ExportDataSet set;
    set.Years.push_back(Year(1989));
    set.Years.push_back(Year(1990));
    set.Years[0].Accounts = {Account("Card", 1, 3, "-5", {Entry(1, 7, 0, "-5", "-5")}),
                             Account("Card", 2, 3, "7", {})};
    ExportEntry undated = Entry(1, 7, 0, "-1", "-9");
    undated.Date = {};
    set.Years[1].Accounts = {Account("Card", 1, 3, "-9", {Entry(1, 7, 0, "-1", "-8"), undated})};
    // Entry dates everything in 1989, so this one is moved into its own year; the undated entry
    // behind it must pick up the new date.
    set.Years[1].Accounts[0].Entries[0].Date = DateOf(1990, 2, 1);
    ExportPlan plan;
    PlanExport(set, ExportFormat::Hledger, plan);
    ASSERT_EQ(plan.Accounts.size(), 3u);
    EXPECT_EQ(plan.Accounts[0].Path, "liabilities:Credit Card:Card-1");
    EXPECT_EQ(plan.Accounts[1].Path, "liabilities:Credit Card:Card-2");
    // 1990 has one "Card" only, which is then the plain name.
    EXPECT_EQ(plan.Accounts[2].Path, "liabilities:Credit Card:Card");
    // Three openings and three entries: points 0 and 1 are the first Card, 2 the one without
    // entries, 3 to 5 the Card of 1990.
    ASSERT_EQ(plan.Points.size(), 6u);
    EXPECT_EQ(DecimalText(plan.Points[2].Amount), "7.00");  // no entries: the stored Balance
    // The first entry's stored -8 less its amount of -1; the -5 at which 1989 ended plays no part.
    EXPECT_EQ(DecimalText(plan.Points[3].Balance), "-7.00");
    // The entry without a date takes the date of the one before it.
    EXPECT_EQ(DayText(plan.Points[5].Day), "1990-2-1");
    ASSERT_FALSE(plan.Notes.empty());
    EXPECT_EQ(plan.Notes[0], "1990 Account.001 record 1: no date, dated as the entry before it");
    EXPECT_TRUE(plan.Disagreements.empty());
}

}  // namespace
}  // namespace tb::exports
