/*
 * Checks the name and description rules against literal results. One table runs each name through
 * all five formats; the other tests cover the substitute for empty names, the clean-up and quoting
 * of descriptions, and account types with their top-level names. There is no fixture or shared
 * state, so the tests do not depend on their order.
 */
#include "export/ledger_names.h"

#include <gtest/gtest.h>

namespace tb::exports {
namespace {

TEST(LedgerNamesTest, EachFormatMapsNamesByItsOneRule) {
    // There is no field for ledger, because it must give the same result as hledger.
    struct Case {
        const char* Name;
        const char* Hledger;
        const char* Beancount;
        const char* Qif;
        const char* GnuCash;
    };
    // The empty name maps to nothing in each format, while "::" does so only for beancount;
    // elsewhere each colon becomes a dash. A hex escape takes in every hex digit after it, so the
    // blank before "ber" also ends the escape.
    const Case cases[] = {
        {"Household", "Household", "Household", "Household", "Household"},
        {"Bills: Home", "Bills- Home", "Bills-Home", "Bills- Home", "Bills- Home"},
        {"Rent; Lease", "Rent- Lease", "Rent-Lease", "Rent; Lease", "Rent; Lease"},
        {"  two   blanks ", "two blanks", "Two-blanks", "two blanks", "two blanks"},
        {"2nd Savings", "2nd Savings", "2nd-Savings", "2nd Savings", "2nd Savings"},
        {"Caf\xc3\xa9 Noir", "Caf\xc3\xa9 Noir", "Caf\xc3\xa9-Noir", "Caf\xc3\xa9 Noir",
         "Caf\xc3\xa9 Noir"},
        {"\xc3\xbc ber", "\xc3\xbc ber", "\xc3\xbc-ber", "\xc3\xbc ber", "\xc3\xbc ber"},
        {"Car/Bike [old]", "Car/Bike [old]", "Car-Bike-old", "Car-Bike -old-", "Car/Bike [old]"},
        {"tab\there", "tab here", "Tab-here", "tab here", "tab here"},
        {"", "Unnamed", "Unnamed", "Unnamed", "Unnamed"},
        {"::", "--", "Unnamed", "--", "--"},
    };
    // The name is streamed into each check, since the line of a failure would not tell which row
    // it came from.
    for (const Case& c : cases) {
        EXPECT_EQ(NameComponent(ExportFormat::Hledger, c.Name), c.Hledger) << c.Name;
        EXPECT_EQ(NameComponent(ExportFormat::Ledger, c.Name), c.Hledger) << c.Name;
        EXPECT_EQ(NameComponent(ExportFormat::Beancount, c.Name), c.Beancount) << c.Name;
        EXPECT_EQ(NameComponent(ExportFormat::Qif, c.Name), c.Qif) << c.Name;
        EXPECT_EQ(NameComponent(ExportFormat::GnuCash, c.Name), c.GnuCash) << c.Name;
    }
}

TEST(LedgerNamesTest, ANameThatMapsToNothingTakesTheOneGiven) {
    // The substitute is cleaned as well, hence the dash in the result.
    EXPECT_EQ(NameComponent(ExportFormat::Beancount, "", "Category 7"), "Category-7");
    EXPECT_EQ(NameComponent(ExportFormat::Beancount, "//", "Account 3"), "Account-3");
    // A lone blank is noted but never written, so the result is empty and the substitute is taken.
    EXPECT_EQ(NameComponent(ExportFormat::Hledger, " ", "Account 3"), "Account 3");
    EXPECT_EQ(NameComponent(ExportFormat::Hledger, "Home", "Account 3"), "Home");
}

TEST(LedgerNamesTest, DescriptionsLoseOnlyWhatEndsThem) {
    EXPECT_EQ(DescriptionText(ExportFormat::Hledger, "Rent; May  "), "Rent, May");
    EXPECT_EQ(DescriptionText(ExportFormat::Beancount, "Rent; May"), "Rent; May");
    EXPECT_EQ(DescriptionText(ExportFormat::Qif, "a\nb"), "a b");
    // The tab becomes a blank first and is then cut together with the one after it.
    EXPECT_EQ(DescriptionText(ExportFormat::GnuCash, "Rent; May\t "), "Rent; May");
    EXPECT_FALSE(NeedsDescriptionText(ExportFormat::GnuCash, "Rent; May"));
    // The four backslashes near the end are two in the text: the backslash and its escape.
    EXPECT_EQ(QuotedText("say \"hi\" \\ bye"), "\"say \\\"hi\\\" \\\\ bye\"");
}

TEST(LedgerNamesTest, TypesChooseTheTopLevel) {
    EXPECT_EQ(AccountTypeName(0), "Checking");
    EXPECT_EQ(AccountTypeName(3), "Credit Card");
    EXPECT_EQ(AccountTypeName(9), "Type 9");
    EXPECT_FALSE(IsLiabilityType(0));
    EXPECT_FALSE(IsLiabilityType(1));
    EXPECT_TRUE(IsLiabilityType(2));
    EXPECT_TRUE(IsLiabilityType(3));
    // Covers both spellings: a capital for beancount and GnuCash, lower case for ledger.
    EXPECT_EQ(TopLevelName(ExportFormat::Beancount, TopLevel::Liabilities), "Liabilities");
    EXPECT_EQ(TopLevelName(ExportFormat::Ledger, TopLevel::Expenses), "expenses");
    EXPECT_EQ(TopLevelName(ExportFormat::GnuCash, TopLevel::Equity), "Equity");
}

}  // namespace
}  // namespace tb::exports
