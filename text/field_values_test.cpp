/*
 * Checks the field texts against tables of stored values and expected strings, and Real6 texts
 * also by reading random values back. The old amounts and dates are given as raw bytes, so the
 * tables pin down the byte order and the treatment of malformed values as well.
 */
#include "text/field_values.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace tb::text {
namespace {

// A text that fails to read is reported, but the test goes on with whatever value holds, since a
// function that returns a value cannot use ASSERT_EQ.
Real6 FromText(const std::string& text) {
    Real6 value{};
    EXPECT_EQ(Real6FromDecimal(text, value), Real6Status::Ok) << text;
    return value;
}

TEST(Real6TextTest, ShortestTextThatReadsBack) {
    const struct {
        std::string In;
        std::string Out;
    } cases[] = {
        {"0", "0"},
        {"1", "1"},
        {"-25.5", "-25.5"},
        {"1234.56", "1234.56"},
        {"0.1", "0.1"},
        {"2372.10", "2372.1"},
        {"100000", "100000"},
        {"-0.005", "-0.005"},
        {"12345678.9", "12345678.9"},
        {"1E25", "1E25"},
        {"1.5E-9", "1.5E-9"},
        {"0.0000001", "0.0000001"},
    };
    // "0.0000001" has exponent -7, the lowest still written plain, while "1.5E-9" and "1E25" lie
    // outside the plain range on either side.
    for (const auto& c : cases) EXPECT_EQ(Real6Text(FromText(c.In)), c.Out) << c.In;
    EXPECT_EQ(Real6Text(Real6Max), "1E38");  // the Real6 nearest to 1E38
}

TEST(Real6TextTest, EveryValueReadsBackToItself) {
    // The fixed seed gives the same values in each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int i = 0; i < 500; ++i) {
        Real6 value{};
        for (uint8_t& byte : value.Bytes) byte = static_cast<uint8_t>(random());
        // With byte 0 at 0 the value is zero whatever the other bytes hold, and the text could not
        // bring those back.
        if (value.Bytes[0] == 0) continue;
        const std::string text = Real6Text(value);
        Real6 back{};
        ASSERT_EQ(Real6FromDecimal(text, back), Real6Status::Ok) << text;
        EXPECT_EQ(back, value) << text;
    }
}

TEST(OldAmountTextTest, TheAmountsOwnDigits) {
    const struct {
        OldAmount In;
        std::string Out;
        bool Invalid;
    } cases[] = {
        {{{0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0x10}}, "1", false},
        {{{0xC1, 0, 0, 0, 0, 0, 0, 0, 0x50, 0x25}}, "-25.5", false},
        {{{0x43, 0, 0, 0, 0, 0, 0x78, 0x56, 0x34, 0x12}}, "1234.5678", false},
        {{{0x00, 0x99, 0x99, 0, 0, 0, 0, 0, 0, 0x10}}, "0", false},
        {{{0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, "0", false},
        {{{0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0x1F}}, "1", true},
        // Beyond what the conversion keeps (it gives Real6Max): the digits stand.
        {{{0x66, 0, 0, 0, 0, 0, 0, 0, 0, 0x10}}, "1E38", false},
        {{{0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x12}}, "1.2E-63", false},
        // All 18 digits, the last pair in byte 1.
        {{{0x42, 0x89, 0x67, 0x45, 0x23, 0x01, 0x89, 0x67, 0x45, 0x23}},
         "234.567890123456789",
         false},
    };
    // The leading digits stand last in each row. 0x43 is 67, and 67 - 64 = 3 puts four digits
    // before the point of "1234.5678"; 0x66 gives 38, beyond the plain range, hence "1E38".
    for (const auto& c : cases) {
        bool invalid = false;
        std::string text;
        AppendOldAmountText(text, c.In, invalid);
        EXPECT_EQ(text, c.Out);
        EXPECT_EQ(invalid, c.Invalid) << c.Out;
    }
}

TEST(DateTextTest, IsoDatesWithAStrayWeekdayKept) {
    const struct {
        Date5 In;
        std::string Out;
    } cases[] = {
        {{}, ""},
        {{{{0xC5, 0x07}}, 12, 1, 5}, "1989-12-01"},    // a Friday
        {{{{0xC5, 0x07}}, 12, 1, 3}, "1989-12-01/3"},  // not the calendar's weekday
        {{{{0xC5, 0x07}}, 13, 1, 0}, "1989-13-01/0"},
        {{{{0xD0, 0x07}}, 2, 29, 2}, "2000-02-29"},
        {{{{0, 0}}, 0, 0, 4}, "0000-00-00/4"},
    };
    // The year is stored low byte first: 0xC5, 0x07 is 0x07C5, or 1989. Only the date with every
    // field 0 gives no text; a day of the week alone is enough to show "0000-00-00/4".
    for (const auto& c : cases) EXPECT_EQ(DateText(c.In), c.Out) << c.Out;
}

TEST(CharacterTextTest, CodePage437AndHex) {
    const uint8_t text[] = {'C', 'a', 'f', 0x82, 0x9C, 0x01};
    EXPECT_EQ(Cp437Text(text), "Café£☺");
    const uint8_t bytes[] = {0x00, 0x1A, 0xFF};
    std::string hex;
    AppendHexText(hex, bytes);
    EXPECT_EQ(hex, "00 1A FF");
    // Needed because AppendHexText adds to what the string already holds.
    hex.clear();
    AppendHexText(hex, {});
    EXPECT_EQ(hex, "");
}

}  // namespace
}  // namespace tb::text
