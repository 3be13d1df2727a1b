#include "core/counted_string.h"

#include <gtest/gtest.h>

#include <string>

#include "core/colour_text.h"

namespace tb {
namespace {

TEST(CountedStringTest, NewStringIsAllZeroBytes) {
    const CountedString<4> text{};
    EXPECT_EQ(text.Length, 0);
    for (char c : text.Chars) EXPECT_EQ(c, '\0');
    EXPECT_EQ(text.View(), "");
}

TEST(CountedStringTest, AssignCutsAtCapacityAndKeepsBytesPastTheLength) {
    CountedString<5> text{};
    text.Assign("ABCDEFG");
    EXPECT_EQ(text.View(), "ABCDE");
    text.Assign("xy");
    EXPECT_EQ(text.View(), "xy");
    EXPECT_EQ(std::string(text.Chars.data(), 5), "xyCDE");
    text.SetLength(4);
    EXPECT_EQ(text.View(), "xyCD");
    text.SetLength(9);
    EXPECT_EQ(text.Size(), 5u);
}

TEST(CountedStringTest, AppendCutsAtCapacity) {
    CountedString<6> text{};
    text.Assign("abc");
    text.Append("de");
    EXPECT_EQ(text.View(), "abcde");
    text.Append("fgh");
    EXPECT_EQ(text.View(), "abcdef");
    text.Append("i");
    EXPECT_EQ(text.View(), "abcdef");
}

TEST(CountedStringTest, LengthByteAboveTheCapacityCountsAsTheWholeField) {
    // As read from a damaged file: nothing may reach past the field.
    CountedString<4> text;
    text.Assign("abcd");
    text.Length = 200;
    EXPECT_EQ(text.Size(), 4u);
    EXPECT_EQ(text.View(), "abcd");
    text.Append("xyz");
    EXPECT_EQ(text.View(), "abcd");
    EXPECT_EQ(text.Length, 4);
}

TEST(ColourTextTest, SwitchIsZeroThenAttribute) {
    ColourText<10> text{};
    text.Assign(ColourSwitch(143) + "Hi");
    EXPECT_EQ(text.Size(), 4u);
    EXPECT_EQ(text.View(), std::string("\0\x8FHi", 4));
}

}  // namespace
}  // namespace tb
