/*
 * Checks that counted strings cut at their capacity, keep or clear the bytes past the length as
 * each method promises, and treat an oversized length byte as a full field. Several checks read
 * Chars directly, because View hides what lies past the length. The last test composes a colour
 * switch with plain text.
 */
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
    // The shorter text overwrote only two characters, so C, D and E remain from before.
    EXPECT_EQ(std::string(text.Chars.data(), 5), "xyCDE");
    // Lengthening uncovers the old C and D without writing any character.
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
    // Set directly, as Assign and SetLength would never store more than 4.
    text.Length = 200;
    EXPECT_EQ(text.Size(), 4u);
    EXPECT_EQ(text.View(), "abcd");
    // Append counts from Size(), 4, so there is no room left, and it stores the length back as 4.
    text.Append("xyz");
    EXPECT_EQ(text.View(), "abcd");
    EXPECT_EQ(text.Length, 4);
}

// For every length byte, over characters that are all set and a target
// full of other bytes: the same bytes as Assign on a field of zeros.
TEST(CountedStringTest, AssignZeroPaddedIsAssignOnAFieldOfZeros) {
    // Lengths 36 to 255 exceed the capacity and must act as 35.
    for (int length = 0; length <= 255; ++length) {
        CountedString<35> from;
        from.Length = static_cast<uint8_t>(length);
        for (std::size_t i = 0; i < from.Chars.size(); ++i) {
            // The values run from 0x80 to 0xA2, so none is 0 or equal to the 'x' filler below.
            from.Chars[i] = static_cast<char>(0x80 + i);
        }
        CountedString<35> plain{};
        plain.Assign(from.View());
        CountedString<35> padded;
        // Filler in the length and the characters shows up any byte that the call fails to write.
        padded.Length = 0xEE;
        padded.Chars.fill('x');
        padded.AssignZeroPadded(from);
        EXPECT_EQ(padded.Length, plain.Length) << length;
        EXPECT_EQ(std::string(padded.Chars.data(), 35), std::string(plain.Chars.data(), 35))
            << length;
    }
}

TEST(ColourTextTest, SwitchIsZeroThenAttribute) {
    ColourText<10> text{};
    text.Assign(ColourSwitch(143) + "Hi");
    EXPECT_EQ(text.Size(), 4u);
    // The explicit count of 4 is needed: without it the string would end at its leading 0 byte.
    // 143 is 0x8F.
    EXPECT_EQ(text.View(), std::string("\0\x8FHi", 4));
}

}  // namespace
}  // namespace tb
