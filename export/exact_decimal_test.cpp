/*
 * Checks the decimal text, the two routes to it and the exact arithmetic behind the export's
 * amounts. The first two tests build six-byte reals, turn them into an ExactDecimal and compare
 * the resulting text, while the last works on decimals written out as digits and a number of
 * places. A negative number of places stands for trailing zeros, so {1, -38} is 1E38.
 */
#include "export/exact_decimal.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace tb::exports {
namespace {

Real6 FromText(const std::string& text) {
    Real6 value;
    bool syntaxOk = true;
    EXPECT_EQ(Real6FromDecimal(text, value, &syntaxOk), Real6Status::Ok);
    EXPECT_TRUE(syntaxOk) << text;
    return value;
}

TEST(ExactDecimalTest, TextIsTheShortestWithTwoDecimalsWhereItHasFewer) {
    const std::pair<const char*, const char*> cases[] = {
        {"0", "0.00"},
        {"-650", "-650.00"},
        {"12.5", "12.50"},
        {"1234.56", "1234.56"},
        {"0.125", "0.125"},
        {"-0.001", "-0.001"},
        {"1E20", "100000000000000000000.00"},
        {"1.5E-9", "0.0000000015"},
        {"4294967296.01", "4294967296.01"},
        {"99999999.99", "99999999.99"},
        {"1E38", "100000000000000000000000000000000000000.00"}};
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(DecimalText(DecimalOfReal6(FromText(input))), expected) << input;
}

// Whole cents are found without the shortest text; both ways agree on
// every kind of value: cents, fractions of a cent, any bit pattern.
TEST(ExactDecimalTest, TheQuickWayAgreesWithTheShortestText) {
    // The fixed seed repeats the same values on each run, so the index printed on a failure leads
    // back to its value.
    std::mt19937_64 random(23);
    for (int i = 0; i < 30000; ++i) {
        Real6 value;
        if (i % 3 == 0) {
            const auto cents = static_cast<int64_t>(random() % 100000000000) - 50000000000;
            // Adding 100 and dropping the first digit keeps the leading zero of the cents: 5
            // becomes "105", then "05".
            value = FromText(std::to_string(cents / 100) + "." +
                             std::to_string(100 + std::abs(cents % 100)).substr(1));
            // Between -99 and -1 cents the whole part prints as "0" without a sign, so the sign is
            // put back here.
            if (cents < 0 && cents / 100 == 0) value = Real6Negate(value);
        } else {
            const uint64_t bits = random();
            for (int b = 0; b < 6; ++b) value.Bytes[b] = static_cast<uint8_t>(bits >> (8 * b));
            if (i % 3 == 1) value.Bytes[0] = static_cast<uint8_t>(129 + random() % 40);
        }
        const ExactDecimal quick = DecimalOfReal6(value);
        const ExactDecimal plain = DecimalOfShortestText(value);
        ASSERT_EQ(DecimalText(quick), DecimalText(plain)) << i;
    }
}

TEST(ExactDecimalTest, SumsAreExactOrRefused) {
    ExactDecimal sum;
    // 10000000000000.01 less 0.001 needs three places, so the operand with two places has to be
    // scaled up first.
    ASSERT_TRUE(AddDecimals({1000000000000001, 2}, {-1, 3}, sum));
    EXPECT_EQ(DecimalText(sum), "10000000000000.009");
    ASSERT_TRUE(SubtractDecimals({1125, 3}, {125, 3}, sum));
    EXPECT_EQ(DecimalText(sum), "1.00");  // trailing zeros past the cents dropped
    EXPECT_TRUE(SameDecimal({150, 2}, {15, 1}));
    EXPECT_FALSE(SameDecimal({150, 2}, {151, 2}));
    // 1E38 and a cent are too far apart for an exact sum here.
    EXPECT_FALSE(AddDecimals({1, -38}, {1, 2}, sum));
    EXPECT_FALSE(SameDecimal({1, -38}, {1, 2}));
}

}  // namespace
}  // namespace tb::exports
