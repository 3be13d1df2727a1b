#include "convert/old_amount.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "convert/old_amount_plain.h"
#include "oldwriter/old_amount_encoder.h"
#include "support/real6_hex.h"

namespace tb {
namespace {

using testing::Hex;

Real6 FromDecimal(const std::string& text) {
    Real6 value;
    bool syntaxOk = true;
    EXPECT_EQ(Real6FromDecimal(text, value, &syntaxOk), Real6Status::Ok) << text;
    EXPECT_TRUE(syntaxOk) << text;
    return value;
}

// The distance in units of the last mantissa bit between the magnitudes
// of two Real6: exponent and fraction read as one integer.
int64_t UnitsApart(const Real6& a, const Real6& b) {
    const auto order = [](const Real6& value) {
        int64_t bits = value.Bytes[0];
        bits = bits << 7 | (value.Bytes[5] & 0x7F);
        for (int i = 4; i >= 1; --i) bits = bits << 8 | value.Bytes[i];
        return bits;
    };
    return order(a) - order(b);
}

struct AmountCase {
    const char* Name;
    OldAmount Old;
    Real6 Expected;
    // The exact value of the old amount once its digits are cleaned; none
    // when it lies outside the Real6 range.
    std::optional<std::string> Exact;
    // Expected minus the Real6 nearest to Exact, in units of the last bit.
    // The digits and the scale are combined one rounded step at a time, so
    // long digit strings and scales that need a rounded power of ten may
    // land one unit from the nearest value; each such case says where.
    int UnitsFromNearest = 0;
};

// Every expected value was worked out by redoing the steps on exact
// fractions, rounding each product, quotient and sum to the nearest 40-bit
// significand (ties to even), as the Real6 arithmetic does.
const std::vector<AmountCase> AmountCases = {
    {"one", {{0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0x10}}, {{0x81, 0, 0, 0, 0, 0}}, "1"},
    {"minus 25.5", {{0xC1, 0, 0, 0, 0, 0, 0, 0, 0x50, 0x25}}, {{0x85, 0, 0, 0, 0, 0xCC}}, "-25.5"},
    // 12345678 / 10^4: both exact, one rounding, so the nearest value.
    {"1234.5678",
     {{0x43, 0, 0, 0, 0, 0, 0x78, 0x56, 0x34, 0x12}},
     {{0x8B, 0xE8, 0x6A, 0x2B, 0x52, 0x1A}},
     "1234.5678"},
    {"zero byte 0 with digits",
     {{0x00, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x11}},
     Real6Zero,
     "0"},
    {"negative sign with exponent 0 and no digits",
     {{0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
     Real6Zero,
     "0"},
    // 10^-64: the division by 10^32, then 10^33, falls below the range.
    {"negative sign with exponent 0 and digits",
     {{0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0x10}},
     Real6Zero,
     "-1E-64"},
    // Scale 10^-81: still 10^-49 after the division by 10^32.
    {"negative tiny with every digit byte set",
     {{0x80, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11}},
     Real6Zero,
     "-1.11111111111111111E-64"},
    {"exponent 102",
     {{0x66, 0, 0, 0, 0, 0, 0, 0, 0, 0x10}},
     {{0xFF, 0xB5, 0x50, 0x99, 0x76, 0x16}},
     std::nullopt},
    {"exponent 102 negative",
     {{0xE6, 0, 0, 0, 0, 0, 0, 0, 0, 0x10}},
     {{0xFF, 0xB5, 0x50, 0x99, 0x76, 0x96}},
     std::nullopt},
    {"exponent 127 with invalid digits",
     {{0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
     {{0xFF, 0xB5, 0x50, 0x99, 0x76, 0x16}},
     std::nullopt},
    {"low half-byte F counts as 0",
     {{0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0x1F}},
     {{0x81, 0, 0, 0, 0, 0}},
     "1"},
    {"high half-byte F counts as 0",
     {{0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0xF1}},
     {{0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}},
     "0.1"},
    {"invalid low digit byte",
     {{0x40, 0xAA, 0, 0, 0, 0, 0, 0, 0, 0x10}},
     {{0x81, 0, 0, 0, 0, 0}},
     "1"},
    // 18 nines times 10^20: the largest exponent stays at the Real6 nearest
    // to 1.0E38, itself below 1.0E38, with no overflow.
    {"nine 99 bytes with exponent 101",
     {{0x65, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99}},
     {{0xFF, 0xB5, 0x50, 0x99, 0x76, 0x16}},
     "99999999999999999900000000000000000000"},
    // 18 digits are summed past 40 bits, rounding on the way.
    {"eighteen digits",
     {{0x52, 0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34, 0x56, 0x78}},
     {{0xBF, 0xFE, 0x8E, 0xA9, 0x0E, 0x5A}},
     "7856341290785634120",
     -1},
    // 10 times 10^36, the largest scale; 10^36 is the rounded product of
    // 10^4 and 10^32.
    {"largest scale",
     {{0x65, 0, 0, 0, 0, 0, 0, 0, 0, 0x10}},
     {{0xFB, 0xBA, 0x1A, 0xC2, 0xBD, 0x70}},
     "1E37",
     -1},
    // 10 / 10^32 / 10^3: the rounded 10^32 carries into the quotient.
    {"scale below 10^-32",
     {{0x1E, 0, 0, 0, 0, 0, 0, 0, 0, 0x10}},
     {{0x10, 0xDB, 0x97, 0x3C, 0xEC, 0x04}},
     "1E-34",
     1},
    {"just above the smallest Real6",
     {{0x19, 0, 0, 0, 0, 0, 0, 0, 0, 0x30}},
     {{0x01, 0xFF, 0x27, 0x1E, 0xAB, 0x02}},
     "3E-39"},
    {"below the smallest Real6", {{0x19, 0, 0, 0, 0, 0, 0, 0, 0, 0x20}}, Real6Zero, "2E-39"},
    {"negative below the smallest Real6",
     {{0x99, 0, 0, 0, 0, 0, 0, 0, 0, 0x20}},
     Real6Zero,
     "-2E-39"},
    {"exponent 1 with one digit pair", {{0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x10}}, Real6Zero, "1E-63"},
    // Digits over 10^p whose quotient in double precision lies exactly
    // halfway between two Real6 values, though the exact one does not: it
    // rounds to the nearest, below or above that point, whichever side the
    // product with the reciprocal falls on.
    {"a double tie whose exact quotient lies below it",
     {{0x4B, 0x18, 0x56, 0x10, 0x12, 0x06, 0x67, 0x00, 0x00, 0x00}},
     {{0x94, 0x9C, 0xB0, 0x41, 0xB9, 0x23}},
     "670612.105618"},
    {"a double tie below it, negative",
     {{0xCB, 0x18, 0x56, 0x10, 0x12, 0x06, 0x67, 0x00, 0x00, 0x00}},
     {{0x94, 0x9C, 0xB0, 0x41, 0xB9, 0xA3}},
     "-670612.105618"},
    {"a double tie whose exact quotient lies above it",
     {{0x48, 0x76, 0x84, 0x68, 0x51, 0x35, 0x76, 0x00, 0x00, 0x00}},
     {{0x8A, 0x2F, 0xDD, 0x4E, 0xE3, 0x3E}},
     "763.551688476"},
    {"a double tie above it, the product on the tie",
     {{0x49, 0x84, 0x59, 0x29, 0x75, 0x43, 0x82, 0x00, 0x00, 0x00}},
     {{0x8E, 0xE8, 0x07, 0x03, 0xCF, 0x00}},
     "8243.75295984"},
    {"a double tie below it over 10^17",
     {{0x40, 0x89, 0x07, 0x46, 0x14, 0x30, 0x93, 0x00, 0x00, 0x00}},
     {{0x70, 0x36, 0x7C, 0xAA, 0x88, 0x1C}},
     "0.00000933014460789"},
    // And two whose product with the reciprocal lies one unit of the 53rd
    // bit above halfway while the exact quotient lies below it.
    {"a product just above halfway over 10^15",
     {{0x42, 0x24, 0x69, 0x71, 0x35, 0x47, 0x89, 0x00, 0x00, 0x00}},
     {{0x76, 0x2D, 0x92, 0xB2, 0x8C, 0x6A}},
     "0.000894735716924"},
    {"a product just above halfway over 10^17",
     {{0x40, 0x65, 0x05, 0x94, 0x78, 0x40, 0x73, 0x00, 0x00, 0x00}},
     {{0x6F, 0xFC, 0x9D, 0xE6, 0x50, 0x76}},
     "0.00000734078940565"},
};

TEST(OldAmountTest, ConvertsByTheSteps) {
    for (const AmountCase& c : AmountCases) {
        const Real6 result = OldAmountToReal6(c.Old);
        EXPECT_EQ(Hex(result), Hex(c.Expected)) << c.Name;
        if (!c.Exact) continue;
        const Real6 nearest = FromDecimal(*c.Exact);
        EXPECT_EQ(UnitsApart(c.Expected, nearest), c.UnitsFromNearest) << c.Name;
        EXPECT_EQ(Real6IsNegative(c.Expected), Real6IsNegative(nearest)) << c.Name;
    }
}

// With at most 12 significant digits the digit pairs sum exactly, and a
// scale within 10^-17 to 10^17 is an exact power of ten: the one rounded
// multiply or divide gives the nearest Real6.
TEST(OldAmountTest, ShortAmountsFromTheWriterConvertToTheNearestValue) {
    for (const char* text :
         {"0.01", "-0.01", "1", "7.", "-1234567.89", "99999999.99", "123456789012", "-0.000001",
          "3.14159265358", "100000000000000000000", "0.00000000000000123"}) {
        const std::optional<oldwriter::OldAmountBytes> bytes = oldwriter::EncodeOldAmount(text);
        ASSERT_TRUE(bytes.has_value()) << text;
        EXPECT_EQ(Hex(OldAmountToReal6(OldAmount{*bytes})), Hex(FromDecimal(text))) << text;
    }
}

TEST(OldAmountTest, PowersOfTenFromTheTable) {
    struct PowerCase {
        uint16_t N;
        Real6 Expected;
        // Expected minus the Real6 nearest to 10^N, in units of the last bit.
        int UnitsFromNearest;
    };
    const std::vector<PowerCase> cases = {
        {0, {{0x81, 0, 0, 0, 0, 0}}, 0},
        {1, {{0x84, 0, 0, 0, 0, 0x20}}, 0},
        {2, {{0x87, 0, 0, 0, 0, 0x48}}, 0},
        {3, {{0x8A, 0, 0, 0, 0, 0x7A}}, 0},
        {4, {{0x8E, 0, 0, 0, 0x40, 0x1C}}, 0},
        {8, {{0x9B, 0, 0, 0x20, 0xBC, 0x3E}}, 0},
        {16, {{0xB6, 0x04, 0xBF, 0xC9, 0x1B, 0x0E}}, 0},
        {20, {{0xC3, 0xAC, 0xC5, 0xEB, 0x78, 0x2D}}, 0},
        {32, {{0xEB, 0x2B, 0xA8, 0xAD, 0xC5, 0x1D}}, 0},
        // The product of the rounded 10^32 and 10^4 is a unit short.
        {36, {{0xF8, 0xC8, 0x7B, 0xCE, 0x97, 0x40}}, -1},
        {38, {{0xFF, 0xB5, 0x50, 0x99, 0x76, 0x16}}, 0},
    };
    for (const PowerCase& c : cases) {
        const Real6 result = PowerOfTen(c.N);
        EXPECT_EQ(Hex(result), Hex(c.Expected)) << c.N;
        const Real6 nearest = FromDecimal("1E" + std::to_string(c.N));
        EXPECT_EQ(UnitsApart(result, nearest), c.UnitsFromNearest) << c.N;
    }
}

TEST(OldAmountTest, PowerOfTenIgnoresBitsFromSixUpAndStopsAtTheLargestReal6) {
    EXPECT_EQ(PowerOfTen(64), PowerOfTen(0));
    EXPECT_EQ(PowerOfTen(65), PowerOfTen(1));
    EXPECT_EQ(PowerOfTen(0xFFC4), PowerOfTen(4));
    EXPECT_EQ(PowerOfTen(39), Real6Max);
    EXPECT_EQ(PowerOfTen(63), Real6Max);
}

OldSummaryBytes SummaryWith(std::size_t offset, const OldAmount& amount, OldSummaryBytes bytes) {
    std::copy(amount.Bytes.begin(), amount.Bytes.end(),
              bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    return bytes;
}

// A fixed sequence of pseudo-random 31-bit numbers.
struct RandomNumbers {
    uint64_t Seed;
    uint32_t operator()() {
        Seed = Seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(Seed >> 33);
    }
};

// The digit pairs are gathered as an exact integer while it fits 40 bits;
// that must give the same Real6 as the rounded steps r * 100 + pair.
TEST(OldAmountTest, ExactDigitGatheringMatchesTheRoundedSteps) {
    RandomNumbers next{12345};
    for (int i = 0; i < 20000; ++i) {
        OldAmount amount{};
        amount.Bytes[0] = static_cast<uint8_t>(1 + next() % 255);
        const int digitBytes = 1 + static_cast<int>(next() % 9);
        for (int j = 10 - digitBytes; j <= 9; ++j) {
            amount.Bytes[j] = static_cast<uint8_t>((next() % 10) << 4 | (next() % 10));
        }
        ASSERT_EQ(OldAmountToReal6(amount), OldAmountToReal6StepByStep(amount)) << i;
    }
}

// The double division must round as the one integer division does. Digits
// near 2^40 over each power of ten it serves; among them, those whose double
// quotient lies exactly halfway between two Real6 values or one unit of the
// 53rd bit off it, where rounding twice could differ from rounding once,
// and a sample of the rest.
TEST(OldAmountTest, QuotientsNearAHalfwayPointRoundAsOneDivisionDoes) {
    RandomNumbers next{4242};
    int doubleTies = 0;
    for (int power = 1; power <= 17; ++power) {
        uint64_t tenToPower = 1;
        for (int k = 0; k < power; ++k) tenToPower *= 10;
        for (int i = 0; i < 200000; ++i) {
            const uint64_t digits = (uint64_t{1} << 39) | (uint64_t{next()} << 8) | next() % 256;
            const double quotient = static_cast<double>(digits) / static_cast<double>(tenToPower);
            const auto rest = static_cast<int>(std::bit_cast<uint64_t>(quotient) & 0x1FFF);
            doubleTies += rest == 0x1000 ? 1 : 0;
            if (std::abs(rest - 0x1000) > 1 && i % 1024 != 0) continue;
            // digits * 10^-power: the pairs from byte 1 up, exponent 81 - power.
            OldAmount amount{};
            amount.Bytes[0] = static_cast<uint8_t>((81 - power) | (i % 2 == 0 ? 0x80 : 0));
            uint64_t left = digits;
            for (int j = 1; j <= 9; ++j, left /= 100) {
                amount.Bytes[j] = static_cast<uint8_t>((left % 100 / 10) << 4 | left % 10);
            }
            ASSERT_EQ(Hex(OldAmountToReal6(amount)), Hex(OldAmountToReal6StepByStep(amount)))
                << digits << " / 10^" << power;
        }
    }
    EXPECT_GT(doubleTies, 17);
}

// Constructed quotients that lie exactly halfway between two Real6 values:
// digits N 5^p 2^t over 10^p is N 2^(t - p), with N odd and of 41 bits, so
// that the tie rule decides; and their neighbours N +- 2. Each against the
// plain conversion.
TEST(OldAmountTest, ExactlyHalfwayQuotientsRoundAsThePlainConversion) {
    const uint64_t odds[] = {(uint64_t{1} << 40) + 1, (uint64_t{1} << 40) + 3,
                             (uint64_t{1} << 41) - 1, 1649267441667, 2000000000001};
    int checked = 0;
    for (int power = 1; power <= 8; ++power) {
        uint64_t fives = 1;
        for (int k = 0; k < power; ++k) fives *= 5;
        for (uint64_t odd : odds) {
            for (int64_t near : {0, -2, 2}) {
                for (uint64_t digits = (odd + static_cast<uint64_t>(near)) * fives;
                     digits < 1000000000000000000u; digits *= 2) {
                    OldAmount amount{};
                    amount.Bytes[0] = static_cast<uint8_t>(81 - power);
                    uint64_t left = digits;
                    for (int j = 1; j <= 9; ++j, left /= 100) {
                        amount.Bytes[j] = static_cast<uint8_t>((left % 100 / 10) << 4 | left % 10);
                    }
                    ASSERT_EQ(Hex(OldAmountToReal6(amount)),
                              Hex(OldAmountToReal6StepByStep(amount)))
                        << digits << " / 10^" << power;
                    ++checked;
                }
            }
        }
    }
    EXPECT_GT(checked, 100);
}

// Every half-byte above 9, in any of the nine digit bytes, reads as the
// digit 0.
TEST(OldAmountTest, HalfBytesAbove9ReadAs0InEveryDigitByte) {
    RandomNumbers next{777};
    for (int i = 0; i < 20000; ++i) {
        OldAmount amount{};
        OldAmount cleaned{};
        amount.Bytes[0] = cleaned.Bytes[0] = static_cast<uint8_t>(next());
        for (int j = 1; j <= 9; ++j) {
            const auto high = static_cast<uint8_t>(next() % 16);
            const auto low = static_cast<uint8_t>(next() % 16);
            amount.Bytes[j] = static_cast<uint8_t>(high << 4 | low);
            cleaned.Bytes[j] =
                static_cast<uint8_t>((high > 9 ? 0 : high) << 4 | (low > 9 ? 0 : low));
        }
        ASSERT_EQ(Hex(OldAmountToReal6(amount)), Hex(OldAmountToReal6(cleaned))) << i;
    }
}

TEST(OldAmountTest, SummaryRecordOfZerosGivesZeros) {
    SummaryRecord converted;
    converted.FirstSeries.fill(Real6Max);
    converted.SecondSeries.fill(Real6Max);
    ConvertOldSummaryRecord(OldSummaryBytes{}, converted);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&converted);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + sizeof(converted)),
              std::vector<uint8_t>(SummaryRecordSize, 0));
}

TEST(OldAmountTest, SummaryRecordConvertsEachMonthOfBothSeries) {
    const OldAmount one{{0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0x10}};
    const OldAmount minus25 = {{0xC1, 0, 0, 0, 0, 0, 0, 0, 0x50, 0x25}};
    for (std::size_t month = 0; month < MonthCount; ++month) {
        OldSummaryBytes old = SummaryWith(10 * month, one, {});
        old = SummaryWith(120 + 10 * (MonthCount - 1 - month), minus25, old);
        SummaryRecord converted{};
        ConvertOldSummaryRecord(old, converted);
        for (std::size_t m = 0; m < MonthCount; ++m) {
            EXPECT_EQ(converted.FirstSeries[m], m == month ? OldAmountToReal6(one) : Real6Zero)
                << month << " " << m;
            EXPECT_EQ(converted.SecondSeries[m],
                      m == MonthCount - 1 - month ? OldAmountToReal6(minus25) : Real6Zero)
                << month << " " << m;
        }
    }
}

}  // namespace
}  // namespace tb
