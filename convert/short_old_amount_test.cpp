#include "convert/short_old_amount.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "convert/old_amount_plain.h"
#include "oldwriter/old_amount_encoder.h"
#include "support/real6_hex.h"

namespace tb {
namespace {

using testing::Hex;

// The amount (-1)^negative * digits * 10^(exponent - 75): the twelve
// digits of digits (below 10^12) in bytes 4 to 9, bytes 1 to 3 zero.
OldAmount AmountOf(uint64_t digits, int exponent, bool negative = false) {
    OldAmount amount{};
    amount.Bytes[0] = static_cast<uint8_t>(exponent | (negative ? 0x80 : 0));
    for (int j = 4; j <= 9; ++j, digits /= 100) {
        amount.Bytes[j] = static_cast<uint8_t>((digits % 100 / 10) << 4 | digits % 10);
    }
    return amount;
}

// The quick conversion gives the plain one's bytes, both through
// OldAmountToReal6 and on its own when it takes the amount; whether it
// takes it is returned.
bool QuickMatchesPlain(const OldAmount& amount, const std::string& what) {
    const Real6 plain = OldAmountToReal6StepByStep(amount);
    EXPECT_EQ(Hex(OldAmountToReal6(amount)), Hex(plain)) << what;
    Real6 quick{{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}};
    const Real6 untouched = quick;
    const bool taken = ShortOldAmountToReal6(amount, quick);
    EXPECT_EQ(Hex(quick), Hex(taken ? plain : untouched)) << what;
    return taken;
}

// A fixed sequence of pseudo-random 64-bit numbers.
struct RandomNumbers {
    uint64_t Seed;
    uint64_t operator()() {
        Seed = Seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return Seed ^ (Seed >> 29);
    }
};

TEST(ShortOldAmountTest, TakesTheWritersAmountsOfUpToTwelveDigits) {
    for (const char* text : {"0.01",
                             "-0.01",
                             "0.25",
                             "123.25",
                             "-999.75",
                             "1234.56",
                             "12.5",
                             "10.5",
                             "2",
                             "-2",
                             "0.00001",
                             "99999.99",
                             "-1234567.89",
                             "9999999999.99",
                             "99999999999.9",
                             "0.0000123456789",
                             "8536205898.84",
                             "-98765432198.7",
                             "8536205.89884",
                             "0.987654321987"}) {
        const std::optional<oldwriter::OldAmountBytes> bytes = oldwriter::EncodeOldAmount(text);
        ASSERT_TRUE(bytes.has_value()) << text;
        EXPECT_TRUE(QuickMatchesPlain(OldAmount{*bytes}, text)) << text;
    }
}

// Every cent from -2,000.00 to 2,000.00 and a sample of them up to 10^10,
// as the writer writes them.
TEST(ShortOldAmountTest, TwoDecimalAmountsMatchThePlainConversion) {
    int64_t cents = -200000;
    while (cents < 1000000000000) {
        const int64_t magnitude = cents < 0 ? -cents : cents;
        const std::string text = (cents < 0 ? "-" : "") + std::to_string(magnitude / 100) + "." +
                                 std::to_string(magnitude % 100 / 10) +
                                 std::to_string(magnitude % 10);
        const std::optional<oldwriter::OldAmountBytes> bytes = oldwriter::EncodeOldAmount(text);
        ASSERT_TRUE(bytes.has_value()) << text;
        const OldAmount amount{*bytes};
        if (cents == 0) {
            EXPECT_EQ(OldAmountToReal6(amount), Real6Zero);
        } else {
            ASSERT_TRUE(QuickMatchesPlain(amount, text)) << text;
        }
        cents += cents < 200000 ? 1 : 1 + cents / 2048;
    }
}

// The twelve nines, every digit count with a leading 9 or 1, and the pair
// that once showed a missing remainder correction, at every exponent the
// quick conversion serves and its two neighbours, with both signs.
TEST(ShortOldAmountTest, LargestDigitCountsAndEveryExponent) {
    std::vector<uint64_t> digitsList = {999999999999, 853620589884, 987654321987, 100000000001, 1,
                                        549755813887};
    for (uint64_t top = 100000000000; top >= 1; top /= 10) {
        digitsList.push_back(top);
        digitsList.push_back(9 * top);
    }
    for (uint64_t digits : digitsList) {
        for (int exponent = 57; exponent <= 75; ++exponent) {
            for (bool negative : {false, true}) {
                const std::string what = std::to_string(digits) + " E " + std::to_string(exponent);
                const bool taken = QuickMatchesPlain(AmountOf(digits, exponent, negative), what);
                EXPECT_EQ(taken, exponent >= 58 && exponent <= 74) << what;
            }
        }
    }
}

// Whether digits / 10^power in double precision lies exactly halfway
// between two Real6 values: its 13 bits below the Real6 fraction are 1000...0.
bool HalfwayInDouble(uint64_t digits, int power) {
    double tenToPower = 1;
    for (int k = 0; k < power; ++k) tenToPower *= 10;
    const double quotient = static_cast<double>(digits) / tenToPower;
    return (std::bit_cast<uint64_t>(quotient) & 0x1FFF) == 0x1000;
}

// Random digit strings of 1 to 12 digits placed anywhere in bytes 4 to 9.
TEST(ShortOldAmountTest, RandomTwelveDigitAmountsMatchThePlainConversion) {
    RandomNumbers next{2025};
    for (int i = 0; i < 200000; ++i) {
        uint64_t digits = next() % 1000000000000ULL;
        for (uint64_t cut = next() % 12; cut > 0; --cut) digits /= 10;
        const int power = 1 + static_cast<int>(next() % 17);
        const OldAmount amount = AmountOf(digits, 75 - power, (next() & 1) != 0);
        const std::string what = std::to_string(digits) + " / 10^" + std::to_string(power);
        ASSERT_EQ(QuickMatchesPlain(amount, what), digits != 0 && !HalfwayInDouble(digits, power))
            << what;
    }
}

// Quotients whose double lies exactly halfway between two Real6 values are
// left to the full conversion; their neighbours up to a few units of the
// 53rd bit away, where the product with the reciprocal may round either
// way, are taken and right.
TEST(ShortOldAmountTest, DoubleQuotientsHalfwayBetweenTwoReal6AreLeftToTheFullConversion) {
    RandomNumbers next{99};
    int halfway = 0;
    int neighbours = 0;
    for (int power = 1; power <= 17 && (halfway < 40 || neighbours < 40); ++power) {
        double tenToPower = 1;
        for (int k = 0; k < power; ++k) tenToPower *= 10;
        for (int i = 0; i < 2000000; ++i) {
            const uint64_t digits = 1 + next() % 999999999999ULL;
            const double quotient = static_cast<double>(digits) / tenToPower;
            // The 13 bits below the Real6 fraction.
            const auto rest = static_cast<int>(std::bit_cast<uint64_t>(quotient) & 0x1FFF);
            if (rest < 0x1000 - 6 || rest > 0x1000 + 6) continue;
            const OldAmount amount = AmountOf(digits, 75 - power, (i & 1) != 0);
            const std::string what = std::to_string(digits) + " / 10^" + std::to_string(power);
            const bool taken = QuickMatchesPlain(amount, what);
            EXPECT_EQ(taken, rest != 0x1000) << what;
            (rest == 0x1000 ? halfway : neighbours) += 1;
        }
    }
    EXPECT_GE(halfway, 40);
    EXPECT_GE(neighbours, 40);
}

// What the quick conversion leaves to the full one: a digit in bytes 1 to
// 3, a half-byte above 9 in any place of bytes 4 to 9 (read as 0 by the
// full conversion), no digit at all, and exponents outside 58 to 74.
TEST(ShortOldAmountTest, LeavesEveryOtherAmountToTheFullConversion) {
    const OldAmount base = AmountOf(123456789012, 66);
    for (int j = 1; j <= 3; ++j) {
        for (int byte : {0x01, 0x10, 0x99, 0xA0, 0x0F}) {
            OldAmount amount = base;
            amount.Bytes[j] = static_cast<uint8_t>(byte);
            EXPECT_FALSE(QuickMatchesPlain(amount, "byte " + std::to_string(j))) << j;
        }
    }
    for (int j = 4; j <= 9; ++j) {
        for (int half : {0, 4}) {
            for (int above9 = 10; above9 <= 15; ++above9) {
                OldAmount amount = base;
                amount.Bytes[j] =
                    static_cast<uint8_t>((amount.Bytes[j] & ~(0x0F << half)) | above9 << half);
                EXPECT_FALSE(
                    QuickMatchesPlain(amount, "half-byte above 9 in " + std::to_string(j)));
            }
            // Nines everywhere else: a carry from a 9 must not hide or make one.
            OldAmount nines = AmountOf(999999999999, 66);
            nines.Bytes[j] = static_cast<uint8_t>((nines.Bytes[j] & ~(0x0F << half)) | 0xA << half);
            EXPECT_FALSE(QuickMatchesPlain(nines, "A among nines in " + std::to_string(j)));
        }
    }
    for (int byte0 : {0x42, 0xC2, 0x01}) {
        OldAmount zero{};
        zero.Bytes[0] = static_cast<uint8_t>(byte0);
        EXPECT_FALSE(QuickMatchesPlain(zero, "no digits"));
        EXPECT_EQ(OldAmountToReal6(zero), Real6Zero);
    }
    for (int exponent : {0, 1, 40, 57, 75, 76, 101, 102, 127}) {
        EXPECT_FALSE(QuickMatchesPlain(AmountOf(5, exponent), std::to_string(exponent)));
    }
}

}  // namespace
}  // namespace tb
