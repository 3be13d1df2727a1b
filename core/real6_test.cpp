#include "core/real6.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace tb {
namespace {

std::string Hex(const Real6& value) {
    std::string text;
    for (uint8_t byte : value.Bytes) {
        char part[4];
        std::snprintf(part, sizeof part, "%02X ", byte);
        text += part;
    }
    text.pop_back();
    return text;
}

Real6 Decimal(std::string_view text) {
    Real6 value;
    bool syntaxOk = false;
    EXPECT_EQ(Real6FromDecimal(text, value, &syntaxOk), Real6Status::Ok) << text;
    EXPECT_TRUE(syntaxOk) << text;
    return value;
}

Real6 PowerOfTwo(int power) {
    return Real6{{static_cast<uint8_t>(129 + power), 0, 0, 0, 0, 0}};
}

Real6 Multiply(const Real6& a, const Real6& b) {
    Real6 result;
    EXPECT_EQ(Real6Multiply(a, b, result), Real6Status::Ok) << Hex(a) << " * " << Hex(b);
    return result;
}

const Real6 Largest{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}};  // 2^126 * (2 - 2^-39)
const Real6 Smallest = PowerOfTwo(-128);

// The bytes the conversion tables and files rely on, read from decimal text.
TEST(Real6FromDecimalTest, KnownValuesAreBitExact) {
    struct Case {
        std::string_view Text;
        std::string_view Bytes;
    };
    const std::vector<Case> cases = {
        {"1.0", "81 00 00 00 00 00"},
        {"10", "84 00 00 00 00 20"},
        {"100.0", "87 00 00 00 00 48"},
        {"1E4", "8E 00 00 00 40 1C"},
        {"100000000", "9B 00 00 20 BC 3E"},
        {"1E16", "B6 04 BF C9 1B 0E"},
        {"1E32", "EB 2B A8 AD C5 1D"},
        {"1.0E38", "FF B5 50 99 76 16"},
        {"100000000000000000000000000000000000000", "FF B5 50 99 76 16"},
        {"-1E38", "FF B5 50 99 76 96"},
        {"-25.5", "85 00 00 00 00 CC"},
        {"0.5", "80 00 00 00 00 00"},
        {".75", "80 00 00 00 00 40"},
        {"12.", "84 00 00 00 00 40"},
        {"+3e-0", "82 00 00 00 00 40"},
        {"0", "00 00 00 00 00 00"},
        {"-0.000", "00 00 00 00 00 00"},
        {"0.1", "7D CD CC CC CC 4C"},
        {"1E-39", "00 00 00 00 00 00"},
    };
    for (const Case& c : cases) EXPECT_EQ(Hex(Decimal(c.Text)), c.Bytes) << c.Text;
    EXPECT_EQ(Decimal("1.0E38"), Real6Max);
}

TEST(Real6FromDecimalTest, PowersOfTenBuiltBySquaringMatchTheDecimalOnes) {
    Real6 power = Decimal("10");
    for (std::string_view text : {"1E2", "1E4", "1E8", "1E16", "1E32"}) {
        power = Multiply(power, power);
        EXPECT_EQ(Hex(power), Hex(Decimal(text))) << text;
    }
    // 10^38 as a product of table entries, 10^2 * 10^4 * 10^32.
    const Real6 product = Multiply(Multiply(Decimal("1E2"), Decimal("1E4")), Decimal("1E32"));
    EXPECT_EQ(Hex(product), Hex(Real6Max));
}

TEST(Real6FromDecimalTest, HalfwayTextRoundsToEvenAndAnyLaterDigitRoundsUp) {
    // 1 + 2^-40, exactly halfway between 1 and the next Real6.
    const std::string halfway = "1.0000000000009094947017729282379150390625";
    const std::string zeros(200, '0');
    EXPECT_EQ(Hex(Decimal(halfway)), "81 00 00 00 00 00");
    EXPECT_EQ(Hex(Decimal(halfway + zeros)), "81 00 00 00 00 00");
    EXPECT_EQ(Hex(Decimal(halfway + "1")), "81 01 00 00 00 00");
    // A non-zero digit far beyond the digits the conversion keeps.
    EXPECT_EQ(Hex(Decimal(halfway + zeros + "1")), "81 01 00 00 00 00");
    EXPECT_EQ(Hex(Decimal("1" + zeros + "E-200")), "81 00 00 00 00 00");
}

TEST(Real6FromDecimalTest, RangeLimits) {
    struct Case {
        std::string_view Text;
        Real6Status Status;
        std::string_view Bytes;  // the result, unchanged from 5.0 on overflow
    };
    const std::vector<Case> cases = {
        {"1.7E38", Real6Status::Ok, "FF 67 3C 9E C9 7F"},
        {"1.71E38", Real6Status::Overflow, "83 00 00 00 00 20"},
        {"-2E38", Real6Status::Overflow, "83 00 00 00 00 20"},
        {"1E39", Real6Status::Overflow, "83 00 00 00 00 20"},
        {"1E99999999999", Real6Status::Overflow, "83 00 00 00 00 20"},
        {"3E-39", Real6Status::Ok, "01 FF 27 1E AB 02"},
        {"2.9E-39", Real6Status::Ok, "00 00 00 00 00 00"},
        {"-1E-99999999999", Real6Status::Ok, "00 00 00 00 00 00"},
    };
    for (const Case& c : cases) {
        Real6 value = Decimal("5");
        EXPECT_EQ(Real6FromDecimal(c.Text, value), c.Status) << c.Text;
        EXPECT_EQ(Hex(value), c.Bytes) << c.Text;
    }
}

TEST(Real6FromDecimalTest, BadSyntaxLeavesTheResult) {
    for (std::string_view text :
         {"", "-", "+", ".", "-.", "E5", "1E", "1e+", "1.2.3", "12a", " 1", "1 ", "1E5.0", "--1"}) {
        Real6 value = Real6FromInt(7);
        bool syntaxOk = true;
        EXPECT_EQ(Real6FromDecimal(text, value, &syntaxOk), Real6Status::Ok) << text;
        EXPECT_FALSE(syntaxOk) << text;
        EXPECT_EQ(value, Real6FromInt(7)) << text;
    }
}

struct OperationCase {
    std::string_view A;
    char Operator;
    std::string_view B;
    Real6Status Status;
    std::string_view Bytes;  // the result; it starts as 7.0 and stays so on a failure
};

Real6Status Apply(char op, const Real6& a, const Real6& b, Real6& result) {
    switch (op) {
        case '+':
            return Real6Add(a, b, result);
        case '-':
            return Real6Subtract(a, b, result);
        case '*':
            return Real6Multiply(a, b, result);
        default:
            return Real6Divide(a, b, result);
    }
}

void CheckOperations(const std::vector<OperationCase>& cases) {
    for (const OperationCase& c : cases) {
        Real6 result = Real6FromInt(7);
        const std::string what = std::string(c.A) + " " + c.Operator + " " + std::string(c.B);
        EXPECT_EQ(Apply(c.Operator, Decimal(c.A), Decimal(c.B), result), c.Status) << what;
        EXPECT_EQ(Hex(result), c.Bytes) << what;
    }
}

TEST(Real6ArithmeticTest, ExactResultsAndSigns) {
    CheckOperations({
        {"3", '-', "5", Real6Status::Ok, "82 00 00 00 00 80"},
        {"-2.5", '*', "4", Real6Status::Ok, "84 00 00 00 00 A0"},
        {"-10", '/', "4", Real6Status::Ok, "82 00 00 00 00 A0"},
        {"-10", '/', "-4", Real6Status::Ok, "82 00 00 00 00 20"},
        {"-1.5", '+', "-1.5", Real6Status::Ok, "82 00 00 00 00 C0"},
        {"-1.5", '+', "1", Real6Status::Ok, "80 00 00 00 00 80"},
        {"1", '-', "1.5", Real6Status::Ok, "80 00 00 00 00 80"},
        {"1234.5678", '-', "1234.5678", Real6Status::Ok, "00 00 00 00 00 00"},
        {"-5", '-', "-5", Real6Status::Ok, "00 00 00 00 00 00"},
        {"-1E38", '+', "1E38", Real6Status::Ok, "00 00 00 00 00 00"},
        {"-3", '*', "0", Real6Status::Ok, "00 00 00 00 00 00"},
        {"0", '/', "-3", Real6Status::Ok, "00 00 00 00 00 00"},
        {"0", '-', "2", Real6Status::Ok, "82 00 00 00 00 80"},
        {"1E32", '/', "1E16", Real6Status::Ok, "B6 04 BF C9 1B 0E"},
    });
}

TEST(Real6ArithmeticTest, OverflowAndDivisionByZeroAreReported) {
    CheckOperations({
        {"1E38", '*', "10", Real6Status::Overflow, "83 00 00 00 00 60"},
        {"-1E38", '*', "10", Real6Status::Overflow, "83 00 00 00 00 60"},
        {"1.7E38", '+', "1.7E38", Real6Status::Overflow, "83 00 00 00 00 60"},
        {"1E38", '/', "0.1", Real6Status::Overflow, "83 00 00 00 00 60"},
        {"1", '/', "0", Real6Status::DivideByZero, "83 00 00 00 00 60"},
        {"0", '/', "0", Real6Status::DivideByZero, "83 00 00 00 00 60"},
    });

    Real6 result = Real6Zero;
    EXPECT_EQ(Real6Add(Largest, Largest, result), Real6Status::Overflow);
    EXPECT_EQ(Real6Subtract(Largest, Real6Negate(Largest), result), Real6Status::Overflow);
    EXPECT_EQ(Real6Divide(Smallest, Real6Zero, result), Real6Status::DivideByZero);
    // Half a unit of the last bit above the largest value rounds up, past it.
    EXPECT_EQ(Real6Add(Largest, PowerOfTwo(86), result), Real6Status::Overflow);
    EXPECT_EQ(Real6Add(Largest, PowerOfTwo(85), result), Real6Status::Ok);
    EXPECT_EQ(result, Largest);
    // A zero with stray fraction bytes is still zero.
    EXPECT_EQ(Real6Divide(Largest, Real6{{0, 1, 2, 3, 4, 5}}, result), Real6Status::DivideByZero);
}

// Random operands over the whole range, and those at its edges: extreme
// significands, results that overflow, underflow or are exact.
TEST(Real6ArithmeticTest, APreparedDivisorDividesAsDivideDoes) {
    uint64_t seed = 99;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return seed >> 11;
    };
    auto random = [&next] {
        Real6 value;
        uint64_t bits = next();
        for (uint8_t& byte : value.Bytes) {
            byte = static_cast<uint8_t>(bits);
            bits >>= 8;
        }
        if (value.Bytes[0] == 0) value.Bytes[0] = 1;
        return value;
    };
    std::vector<Real6> edges = {
        Largest,         Smallest,         Real6Zero,
        Real6FromInt(1), Real6FromInt(3),  Real6FromInt(-10),
        Real6Max,        PowerOfTwo(-100), Decimal("1E32"),
        Decimal("0.1"),  Decimal("99.99"), Real6{{0x81, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}}};
    std::vector<std::pair<Real6, Real6>> pairs;
    for (const Real6& a : edges) {
        for (const Real6& b : edges) pairs.emplace_back(a, b);
    }
    for (int i = 0; i < 200000; ++i) pairs.emplace_back(random(), random());
    for (const auto& [a, b] : pairs) {
        Real6Divisor divisor;
        const Real6Status prepared = Real6PrepareDivisor(b, divisor);
        Real6 expected = Real6FromInt(7);
        const Real6Status status = Real6Divide(a, b, expected);
        if (status == Real6Status::DivideByZero) {
            EXPECT_EQ(prepared, Real6Status::DivideByZero) << Hex(b);
            continue;
        }
        ASSERT_EQ(prepared, Real6Status::Ok) << Hex(b);
        Real6 result = Real6FromInt(7);
        ASSERT_EQ(Real6DivideBy(a, divisor, result), status) << Hex(a) << " / " << Hex(b);
        ASSERT_EQ(Hex(result), Hex(expected)) << Hex(a) << " / " << Hex(b);
    }
}

TEST(Real6ArithmeticTest, AnIntegerDividedIsTheRealOfItDivided) {
    uint64_t seed = 5;
    std::vector<uint64_t> integers = {
        0, 1, 2, 3, 10, 99999, (uint64_t{1} << 39), (uint64_t{1} << 40) - 1};
    for (int i = 0; i < 100000; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        integers.push_back((seed >> 24) >> (seed % 40));
    }
    for (const Real6& by : {Real6FromInt(1), Real6FromInt(100), Decimal("1E17"), Decimal("1E32"),
                            Decimal("0.3"), Real6Negate(Decimal("7")), Smallest, Largest}) {
        Real6Divisor divisor;
        ASSERT_EQ(Real6PrepareDivisor(by, divisor), Real6Status::Ok);
        for (uint64_t magnitude : integers) {
            for (const int64_t integer :
                 {static_cast<int64_t>(magnitude), -static_cast<int64_t>(magnitude)}) {
                Real6 expected = Real6FromInt(7);
                Real6 result = Real6FromInt(7);
                const Real6Status status =
                    Real6DivideBy(Real6FromInt64(integer), divisor, expected);
                ASSERT_EQ(Real6DivideIntegerBy(integer, divisor, result), status) << integer;
                ASSERT_EQ(Hex(result), Hex(expected)) << integer << " / " << Hex(by);
            }
        }
    }
}

TEST(Real6ArithmeticTest, RoundsToNearestWithTiesToEven) {
    const Real6 one = Real6FromInt(1);
    const Real6 oneUp{{0x81, 0x01, 0, 0, 0, 0}};   // 1 + 2^-39, odd last bit
    const Real6 oneUp2{{0x81, 0x02, 0, 0, 0, 0}};  // 1 + 2^-38
    const Real6 oneUp3{{0x81, 0x03, 0, 0, 0, 0}};
    const Real6 threeQuarterUnit = Multiply(Real6FromInt(3), PowerOfTwo(-41));
    const Real6 halfUnitAndABit{{0x81 - 40, 0x01, 0, 0, 0, 0}};  // 2^-40 * (1 + 2^-39)
    struct Case {
        Real6 A;
        char Operator;
        Real6 B;
        Real6 Expected;
        const char* What;
    };
    const std::vector<Case> cases = {
        {one, '+', PowerOfTwo(-40), one, "tie, 1 is even"},
        {oneUp, '+', PowerOfTwo(-40), oneUp2, "tie, 1 + 2^-39 is odd"},
        {one, '+', Multiply(Real6FromInt(3), PowerOfTwo(-40)), oneUp2, "1 + 1.5 units, tie"},
        {one, '+', threeQuarterUnit, oneUp, "above half"},
        {one, '+', halfUnitAndABit, oneUp, "just above the tie"},
        {one, '+', PowerOfTwo(-100), one, "far below the last bit"},
        {one, '-', PowerOfTwo(-100), one, "far below the last bit"},
        {oneUp, '-', PowerOfTwo(-40), one, "tie on subtraction, down to even"},
        {oneUp3, '-', PowerOfTwo(-40), oneUp2, "tie on subtraction, up to even"},
        {one, '-', PowerOfTwo(-41), one, "a quarter unit below 1"},
        {one, '-', PowerOfTwo(-40), Real6{{0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
         "exact in the binade below"},
        {one, '/', Real6FromInt(3), Real6{{0x7F, 0xAB, 0xAA, 0xAA, 0xAA, 0x2A}}, "1/3"},
        {Real6FromInt(2), '/', Real6FromInt(3), Real6{{0x80, 0xAB, 0xAA, 0xAA, 0xAA, 0x2A}}, "2/3"},
    };
    for (const Case& c : cases) {
        Real6 result;
        EXPECT_EQ(Apply(c.Operator, c.A, c.B, result), Real6Status::Ok) << c.What;
        EXPECT_EQ(Hex(result), Hex(c.Expected)) << c.What;
    }
}

TEST(Real6ArithmeticTest, OneThirdTimesThreeIsOne) {
    Real6 third;
    ASSERT_EQ(Real6Divide(Real6FromInt(1), Real6FromInt(3), third), Real6Status::Ok);
    // 3 * round(1/3) is 1 + 2^-41: a quarter unit above 1, so it rounds to 1.
    EXPECT_EQ(Hex(Multiply(third, Real6FromInt(3))), "81 00 00 00 00 00");
    Real6 sum;
    ASSERT_EQ(Real6Add(third, third, sum), Real6Status::Ok);
    ASSERT_EQ(Real6Add(sum, third, sum), Real6Status::Ok);
    EXPECT_EQ(Hex(sum), "81 00 00 00 00 00");
}

TEST(Real6ArithmeticTest, SmallestValueAndUnderflow) {
    EXPECT_EQ(Hex(Smallest), "01 00 00 00 00 00");
    const Real6 half = Decimal("0.5");
    EXPECT_EQ(Hex(Multiply(Smallest, half)), "00 00 00 00 00 00");
    Real6 result = Real6FromInt(7);
    ASSERT_EQ(Real6Divide(Smallest, Real6FromInt(2), result), Real6Status::Ok);
    EXPECT_EQ(Hex(result), "00 00 00 00 00 00");
    ASSERT_EQ(Real6Subtract(PowerOfTwo(-127), Smallest, result), Real6Status::Ok);
    EXPECT_EQ(result, Smallest);
    // (2^41 - 1) * 2^-169 = 2^-128 * (1 - 2^-41) lies halfway between the two
    // 40-bit values next to it; the even one is 2^-128 itself.
    const Real6 a = Multiply(Real6FromInt(13367), PowerOfTwo(-80));
    const Real6 b = Multiply(Real6FromInt(164511353), PowerOfTwo(-89));
    EXPECT_EQ(Hex(Multiply(a, b)), Hex(Smallest));
    // (2^41 - 3) * 2^-169 is halfway too, but its even neighbour lies below
    // 2^-128.
    const Real6 c = Multiply(Real6FromInt(23 * 139), PowerOfTwo(-80));
    const Real6 d = Multiply(Real6FromInt(687839617), PowerOfTwo(-89));
    EXPECT_EQ(Hex(Multiply(c, d)), "00 00 00 00 00 00");
}

TEST(Real6CompareTest, OrdersBySignAndMagnitude) {
    const Real6 junkZero{{0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
    // Ascending; equal neighbours are marked.
    struct Entry {
        Real6 Value;
        bool EqualsPrevious;
    };
    const std::vector<Entry> ascending = {
        {Real6Negate(Largest), false},
        {Decimal("-1E38"), false},
        {Decimal("-2"), false},
        {Decimal("-1.5"), false},
        {Real6Negate(Smallest), false},
        {Real6Zero, false},
        {junkZero, true},
        {Smallest, false},
        {Decimal("0.1"), false},
        {Decimal("1"), false},
        {Decimal("1.0"), true},
        {Decimal("10"), false},
        {Largest, false},
    };
    for (std::size_t i = 0; i < ascending.size(); ++i) {
        for (std::size_t j = 0; j < ascending.size(); ++j) {
            int expected = i < j ? -1 : (i > j ? 1 : 0);
            const std::size_t low = std::min(i, j);
            const std::size_t high = std::max(i, j);
            if (high == low + 1 && ascending[high].EqualsPrevious) expected = 0;
            EXPECT_EQ(Real6Compare(ascending[i].Value, ascending[j].Value), expected)
                << Hex(ascending[i].Value) << " vs " << Hex(ascending[j].Value);
        }
    }
}

TEST(Real6Test, ZeroIsAlwaysSixZeroBytes) {
    const Real6 junkZero{{0, 1, 2, 3, 4, 0x85}};
    EXPECT_TRUE(Real6IsZero(junkZero));
    EXPECT_FALSE(Real6IsNegative(junkZero));
    EXPECT_EQ(Real6Negate(junkZero), Real6Zero);
    EXPECT_EQ(Real6Negate(Real6Zero), Real6Zero);
    Real6 result;
    ASSERT_EQ(Real6Add(junkZero, junkZero, result), Real6Status::Ok);
    EXPECT_EQ(result, Real6Zero);
    ASSERT_EQ(Real6Multiply(Real6FromInt(-3), junkZero, result), Real6Status::Ok);
    EXPECT_EQ(result, Real6Zero);
    ASSERT_EQ(Real6Add(junkZero, Real6FromInt(-3), result), Real6Status::Ok);
    EXPECT_EQ(result, Real6FromInt(-3));
    EXPECT_EQ(Real6Negate(Real6FromInt(-3)), Real6FromInt(3));
}

TEST(Real6IntegerTest, FromInt) {
    struct Case {
        int32_t Value;
        std::string_view Bytes;
    };
    const std::vector<Case> cases = {
        {0, "00 00 00 00 00 00"},          {1, "81 00 00 00 00 00"},
        {-1, "81 00 00 00 00 80"},         {100, "87 00 00 00 00 48"},
        {INT32_MAX, "9F 00 FE FF FF 7F"},  {INT32_MIN, "A0 00 00 00 00 80"},
        {-123456789, "9B 00 A0 A2 79 EB"},
    };
    for (const Case& c : cases) EXPECT_EQ(Hex(Real6FromInt(c.Value)), c.Bytes) << c.Value;
}

TEST(Real6IntegerTest, TruncAndRound) {
    struct Case {
        std::string_view Text;
        Real6Status TruncStatus;
        int32_t Trunc;
        Real6Status RoundStatus;
        int32_t Round;
    };
    constexpr Real6Status Ok = Real6Status::Ok;
    constexpr Real6Status Over = Real6Status::Overflow;
    constexpr int32_t Unset = 99;
    const std::vector<Case> cases = {
        {"0", Ok, 0, Ok, 0},
        {"2.5", Ok, 2, Ok, 3},
        {"-2.5", Ok, -2, Ok, -3},
        {"2.4999", Ok, 2, Ok, 2},
        {"-0.5", Ok, 0, Ok, -1},
        {"0.4999", Ok, 0, Ok, 0},
        {"1E-30", Ok, 0, Ok, 0},
        {"1990", Ok, 1990, Ok, 1990},
        {"2147483647", Ok, INT32_MAX, Ok, INT32_MAX},
        {"2147483647.5", Ok, INT32_MAX, Over, Unset},
        {"2147483648", Over, Unset, Over, Unset},
        {"-2147483648", Ok, INT32_MIN, Ok, INT32_MIN},
        {"-2147483648.5", Ok, INT32_MIN, Over, Unset},
        {"-2147483649", Over, Unset, Over, Unset},
        {"1E38", Over, Unset, Over, Unset},
        {"-1E20", Over, Unset, Over, Unset},
    };
    for (const Case& c : cases) {
        const Real6 value = Decimal(c.Text);
        int32_t result = Unset;
        EXPECT_EQ(Real6Trunc(value, result), c.TruncStatus) << c.Text;
        EXPECT_EQ(result, c.Trunc) << c.Text;
        result = Unset;
        EXPECT_EQ(Real6Round(value, result), c.RoundStatus) << c.Text;
        EXPECT_EQ(result, c.Round) << c.Text;
    }
}

TEST(Real6ToFixedTest, RoundsTheExactValueHalfAwayFromZero) {
    struct Case {
        Real6 Value;
        uint8_t Decimals;
        std::string_view Text;
    };
    const std::vector<Case> cases = {
        {Real6Zero, 2, "0.00"},
        {Real6Zero, 0, "0"},
        {Decimal("1234.5678"), 4, "1234.5678"},
        {Decimal("1234.5678"), 2, "1234.57"},
        {Decimal("1234.5678"), 0, "1235"},
        {Decimal("0.125"), 2, "0.13"},
        {Decimal("-0.125"), 2, "-0.13"},
        {Decimal("2.5"), 0, "3"},
        {Decimal("-2.5"), 0, "-3"},
        {Decimal("0.5"), 0, "1"},
        {Decimal("-0.004"), 2, "0.00"},
        {Decimal("-0.4"), 0, "0"},
        // The Real6 nearest 0.1 lies a little above it, and 1.005 a little below.
        {Decimal("0.1"), 20, "0.10000000000002273737"},
        {Decimal("0.1"), 13, "0.1000000000000"},
        {Decimal("0.1"), 14, "0.10000000000002"},
        {Decimal("1.005"), 2, "1.00"},
        {Decimal("-25.5"), 1, "-25.5"},
        {Real6Max, 0, "99999999999991818610061493230523908096"},
        {Real6Negate(Largest), 1, "-170141183460314489226776631181521715200.0"},
        {Smallest, 38, "0.00000000000000000000000000000000000000"},
        {Smallest, 39, "0.000000000000000000000000000000000000003"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Real6ToFixed(c.Value, c.Decimals), c.Text) << Hex(c.Value);
    }
}

TEST(Real6ToFixedTest, SmallestValueWithAllItsDigits) {
    // 2^-128 = 5^128 / 10^128 has exactly 128 decimals.
    const std::string digits =
        "2938735877055718769921841343055614194546663891930218803771879265696043148636817932128906"
        "25";
    const std::string exact = "0." + std::string(38, '0') + digits;
    EXPECT_EQ(Real6ToFixed(Smallest, 128), exact);
    EXPECT_EQ(Real6ToFixed(Smallest, 255), exact + std::string(255 - 128, '0'));
}

}  // namespace
}  // namespace tb
