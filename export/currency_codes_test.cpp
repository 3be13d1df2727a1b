/*
 * Looks up a table of codes through FindCurrency and compares numeric code and fraction for those
 * that exist, expecting nullptr for the rest.
 */
#include "export/currency_codes.h"

#include <gtest/gtest.h>

#include <string>

namespace tb::exports {
namespace {

TEST(CurrencyCodesTest, CodesAreFoundWithTheirUnitsAndOthersAreNot) {
    struct Case {
        const char* Code;
        const char* Numeric;  // nullptr: no such currency
        int Fraction;
    };
    // The misses cover lower case, a code too short or too long, a symbol, the empty string and a
    // three-letter code that is not in the table.
    const Case cases[] = {
        {"ADF", "950", 100},  // the first of the table
        {"ZWL", "716", 100},  // the last
        {"USD", "840", 100},     {"EUR", "978", 100}, {"JPY", "392", 1},   {"BHD", "048", 1000},
        {"XXX", "999", 1000000}, {"usd", nullptr, 0}, {"US", nullptr, 0},  {"USDX", nullptr, 0},
        {"$", nullptr, 0},       {"", nullptr, 0},    {"AAA", nullptr, 0},
    };
    for (const Case& c : cases) {
        const CurrencyCode* found = FindCurrency(c.Code);
        if (!c.Numeric) {
            EXPECT_EQ(found, nullptr) << c.Code;
            continue;
        }
        // ASSERT, not EXPECT: the lines below dereference found, so the test has to stop here on
        // nullptr.
        ASSERT_NE(found, nullptr) << c.Code;
        EXPECT_EQ(std::string(found->Code), c.Code);
        EXPECT_EQ(std::string(found->Numeric), c.Numeric) << c.Code;
        EXPECT_EQ(found->Fraction, c.Fraction) << c.Code;
    }
    EXPECT_EQ(std::string(FindCurrency("USD")->Name), "US Dollar");
}

}  // namespace
}  // namespace tb::exports
