#include "input/number_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tb {
namespace {

TEST(IntToTextTest, FillsWidthOrShowsAsterisks) {
    struct Case {
        int16_t Value;
        char Fill;
        uint8_t Width;
        std::string_view Text;
    };
    const std::vector<Case> cases = {
        {42, ' ', 5, "   42"},
        {7, '0', 2, "07"},
        {1234, ' ', 3, "***"},
        {-12, ' ', 0, "            -12"},
        {-12, ' ', 20, "            -12"},
        {5, '\0', 4, "5"},
        {-1234, '\0', 2, "-1234"},
        {-5, '0', 3, "0-5"},
        {-5, '0', 2, "-5"},
        {-5, '0', 1, "*"},
        {0, ' ', 1, "0"},
        {32767, ' ', 5, "32767"},
        {-32768, ' ', 6, "-32768"},
        {-32768, ' ', 5, "*****"},
        {1989, ' ', 15, "           1989"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IntToText(c.Value, c.Fill, c.Width), c.Text)
            << c.Value << " fill " << int{c.Fill} << " width " << int{c.Width};
    }
}

struct RealCase {
    std::string_view Value;
    bool Commas;
    uint8_t Width;
    uint8_t Decimals;
    std::string_view Text;
};

void CheckRealToText(const std::vector<RealCase>& cases) {
    for (const RealCase& c : cases) {
        Real6 value;
        ASSERT_EQ(Real6FromDecimal(c.Value, value), Real6Status::Ok) << c.Value;
        EXPECT_EQ(RealToText(value, c.Commas, c.Width, c.Decimals), c.Text)
            << c.Value << " commas " << c.Commas << " width " << int{c.Width} << " decimals "
            << int{c.Decimals};
    }
}

TEST(RealToTextTest, GroupsThousandsInTheField) {
    CheckRealToText({
        {"1234567.891", true, 13, 2, " 1,234,567.89"},
        {"12345678.12", true, 13, 2, "12,345,678.12"},
        {"-1234.5", true, 13, 2, "    -1,234.50"},
        {"-123456.5", true, 13, 2, "  -123,456.50"},
        {"999.994", true, 13, 2, "       999.99"},
        {"999.995", true, 13, 2, "     1,000.00"},
        {"0", true, 13, 2, "         0.00"},
        {"1990", true, 5, 0, " 1990"},
        {"12345", true, 5, 0, "12345"},
        {"1234.5", false, 13, 2, "      1234.50"},
        {"-7", false, 3, 0, " -7"},
    });
}

TEST(RealToTextTest, OverflowIsTheBareWord) {
    CheckRealToText({
        {"123456789.12", true, 13, 2, "Overflow"},
        {"123456", true, 5, 0, "Overflow"},
        {"1", true, 2, 2, "Overflow"},
        {"1", true, 3, 3, "Overflow"},
        {"1", true, 0, 0, "Overflow"},
        {"1", true, 16, 2, "Overflow"},
        {"1", false, 16, 2, "Overflow"},
        {"1234567890.12", false, 12, 2, "Overflow"},
        {"-99999", true, 5, 0, "Overflow"},
    });
}

// The separators are placed by position, which gives three results worth
// keeping as they are: with no decimals the units digit stands alone and the
// groups start at the tens digit; a separator that would fall in position 1
// is left out; and a digit that did not fit, even in position 1 behind a
// separator, gives "Overflow" rather than a number with a digit lost.
TEST(RealToTextTest, SeparatorPlacementByPosition) {
    CheckRealToText({
        {"123456789", true, 12, 0, " 12,345,6789"},
        {"1234567.89", true, 11, 2, "1234,567.89"},
        {"1234567.89", true, 12, 2, "1,234,567.89"},
        {"123456", true, 6, 0, "Overflow"},
        {"123456", true, 7, 0, "12,3456"},
    });
}

TEST(RealToTextTest, HalvesRoundAwayFromZero) {
    CheckRealToText({
        {"0.125", true, 13, 2, "         0.13"},
        {"-0.125", true, 13, 2, "        -0.13"},
        {"2.5", true, 5, 0, "    3"},
        {"-2.5", true, 5, 0, "   -3"},
        {"0.5", false, 5, 0, "    1"},
        {"-0.004", true, 13, 2, "         0.00"},
        {"-0.4", true, 5, 0, "    0"},
    });
}

}  // namespace
}  // namespace tb
