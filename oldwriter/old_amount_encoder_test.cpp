/*
 * Checks the amount encoder against byte strings written out by hand, then against texts it must
 * refuse. Both lists probe the limits from either side: 18 and 19 significant digits, and the
 * smallest and largest exponents with their neighbours just outside.
 */
#include "oldwriter/old_amount_encoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/written_files.h"

namespace tb::oldwriter {
namespace {

using testing::Hex;

struct EncodedCase {
    std::string Text;
    std::string Bytes;  // byte 0 first
};

TEST(EncodeOldAmountTest, StoresNormalisedDigitsAndExponent) {
    // Shows that the digit limit applies after trailing zeros are trimmed: 22 written digits pass,
    // and the exponent becomes 22 + 63 = 85, or 0x55.
    const std::string Ten21 = "1" + std::string(21, '0');  // 22 digits, one of them significant
    // The 62 zeros behind the point bring the exponent down to 1, the lowest allowed, since 0
    // marks a zero amount.
    const std::string SmallestText = "0." + std::string(62, '0') + "1";  // 1E-63
    // Its 64 integer digits give 64 + 63 = 127, which fills the seven exponent bits.
    const std::string LargestText = "9" + std::string(63, '0');          // 9E63
    const std::vector<EncodedCase> cases = {
        {"1.00", "40 00 00 00 00 00 00 00 00 10"},
        {"-25.5", "C1 00 00 00 00 00 00 00 50 25"},
        {"1234.5678", "43 00 00 00 00 00 78 56 34 12"},
        {"12345", "44 00 00 00 00 00 00 50 34 12"},  // an odd count of digits
        {"+3", "40 00 00 00 00 00 00 00 00 30"},
        {"7.", "40 00 00 00 00 00 00 00 00 70"},
        {".5", "3F 00 00 00 00 00 00 00 00 50"},
        {"-0.05", "BE 00 00 00 00 00 00 00 00 50"},
        {"00042.100", "41 00 00 00 00 00 00 00 10 42"},  // zeros at both ends are no digits
        {"123456789012345678", "51 78 56 34 12 90 78 56 34 12"},
        {"-1234567890.12345678", "C9 78 56 34 12 90 78 56 34 12"},
        {"1.0000000000000000000000", "40 00 00 00 00 00 00 00 00 10"},
        {Ten21, "55 00 00 00 00 00 00 00 00 10"},
        {SmallestText, "01 00 00 00 00 00 00 00 00 10"},
        {LargestText, "7F 00 00 00 00 00 00 00 00 90"},
        {"0", "00 00 00 00 00 00 00 00 00 00"},
        {"-0.00", "00 00 00 00 00 00 00 00 00 00"},
        {"000", "00 00 00 00 00 00 00 00 00 00"},
    };
    for (const EncodedCase& c : cases) {
        const std::optional<OldAmountBytes> bytes = EncodeOldAmount(c.Text);
        // This must be an ASSERT, because the lines below dereference the result.
        ASSERT_TRUE(bytes.has_value()) << c.Text;
        const std::vector<uint8_t> expected = Hex(c.Bytes);
        EXPECT_EQ(std::vector<uint8_t>(bytes->begin(), bytes->end()), expected) << c.Text;
    }
}

TEST(EncodeOldAmountTest, RefusesWhatItCannotStoreExactly) {
    // Three groups: too many significant digits, where zeros between the first and last non-zero
    // digit count too; exponents of 128 and 0, one step beyond either end; and malformed text,
    // including spaces, a comma, a second sign and signs or points without digits.
    const std::vector<std::string> refused = {
        "1234567890123456789",              // 19 significant digits
        "1.234567890123456789",             // the same behind the point
        "-100000000000000000.1",            // 19 from the first to the last
        "1" + std::string(64, '0'),         // 1E64
        "0." + std::string(63, '0') + "1",  // 1E-64
        "",
        "-",
        ".",
        "+.",
        "1.2.3",
        "1,5",
        "1e5",
        " 1",
        "1 ",
        "--1",
        "0x10",
        "abc",
    };
    for (const std::string& text : refused) {
        EXPECT_FALSE(EncodeOldAmount(text).has_value()) << '"' << text << '"';
    }
}

}  // namespace
}  // namespace tb::oldwriter
