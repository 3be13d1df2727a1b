/*
 * Checks the Real6 operations mostly byte for byte, so that a wrong last bit, a stray sign or a
 * leftover fraction shows up where a comparison of printed values could hide it. Operands come
 * from decimal text, integers, powers of two or literal bytes; an operation runs on them, and the
 * result is turned into hex text and compared with bytes written out in a table. The
 * prepared-divisor tests take Real6Divide as their reference instead, and the halfway table checks
 * all three ways of dividing against fixed bytes. Results usually start from a known value such as
 * 7.0, so a failed operation that writes to its result is caught. The helpers report through
 * non-fatal expectations and carry on, so one bad row does not hide the rows after it.
 */
#include "core/real6.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace tb {
namespace {

// Byte 0, the exponent, comes first and byte 5, with the sign in its top bit, last: 1.0 reads "81
// 00 00 00 00 00".
std::string Hex(const Real6& value) {
    std::string text;
    for (uint8_t byte : value.Bytes) {
        // Two digits, the space and the terminating null fill the four characters exactly.
        char part[4];
        std::snprintf(part, sizeof part, "%02X ", byte);
        text += part;
    }
    // Drops the space after the last byte. The text is never empty here, since a Real6 has six
    // bytes.
    text.pop_back();
    return text;
}

// For text that must convert. A failure is recorded against the running test and the caller gets
// whatever value holds, which is zero if the conversion left it alone. The flag starts as false,
// so the conversion has to set it to true itself.
Real6 Decimal(std::string_view text) {
    Real6 value;
    bool syntaxOk = false;
    EXPECT_EQ(Real6FromDecimal(text, value, &syntaxOk), Real6Status::Ok) << text;
    EXPECT_TRUE(syntaxOk) << text;
    return value;
}

// The inverse of Hex: each byte takes three characters, two digits and a space, so byte i starts
// at 3 * i. The text must hold all six bytes.
Real6 FromHex(const std::string& text) {
    Real6 value;
    for (std::size_t i = 0; i < value.Bytes.size(); ++i) {
        value.Bytes[i] = static_cast<uint8_t>(std::stoi(text.substr(i * 3, 2), nullptr, 16));
    }
    return value;
}

// Exactly 2^power, with an empty fraction. The power must lie between -128 and 126: -129 would
// give exponent byte 0, which means zero, and 127 would give 256, which wraps to 0 as well.
Real6 PowerOfTwo(int power) {
    return Real6{{static_cast<uint8_t>(129 + power), 0, 0, 0, 0, 0}};
}

// For products known to stay in range, so that expected values can be built in one expression. An
// overflow fails the test and returns zero bytes.
Real6 Multiply(const Real6& a, const Real6& b) {
    Real6 result;
    EXPECT_EQ(Real6Multiply(a, b, result), Real6Status::Ok) << Hex(a) << " * " << Hex(b);
    return result;
}

const Real6 Largest{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}};  // 2^126 * (2 - 2^-39)
// Exponent byte 1, the lowest that does not mean zero.
const Real6 Smallest = PowerOfTwo(-128);

// The bytes the conversion tables and files rely on, read from decimal text.
TEST(Real6FromDecimalTest, KnownValuesAreBitExact) {
    struct Case {
        std::string_view Text;
        std::string_view Bytes;
    };
    // The bytes can be worked out by hand. 10 is 2^3 * 1.25: the exponent byte is 129 + 3 = 0x84,
    // and 0.25 of the 7 fraction bits in byte 5 is 32 = 0x20. -25.5 is 2^4 * 1.59375: 0x85, then
    // 0.59375 * 128 = 76 = 0x4C, which the sign bit turns into 0xCC. 1E-39 is below 2^-128, about
    // 2.94E-39, and so becomes zero.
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
        // Up to 1E16 the squares are exact, since 5^16 = 152587890625 fits in 40 bits and the
        // factor 2^16 goes into the exponent. 1E32 needs more bits and is the first one rounded.
        power = Multiply(power, power);
        EXPECT_EQ(Hex(power), Hex(Decimal(text))) << text;
    }
    // 10^38 as a product of table entries, 10^2 * 10^4 * 10^32.
    const Real6 product = Multiply(Multiply(Decimal("1E2"), Decimal("1E4")), Decimal("1E32"));
    // Two roundings happen on the way, one in 1E32 and one in the last product, yet the result
    // must still be the Real6 nearest to 1E38.
    EXPECT_EQ(Hex(product), Hex(Real6Max));
}

TEST(Real6FromDecimalTest, HalfwayTextRoundsToEvenAndAnyLaterDigitRoundsUp) {
    // 1 + 2^-40, exactly halfway between 1 and the next Real6.
    const std::string halfway = "1.0000000000009094947017729282379150390625";
    const std::string zeros(200, '0');
    // The neighbours are 1, with an even last bit, and 1 + 2^-39, with an odd one, so the tie goes
    // down to 1.
    EXPECT_EQ(Hex(Decimal(halfway)), "81 00 00 00 00 00");
    EXPECT_EQ(Hex(Decimal(halfway + zeros)), "81 00 00 00 00 00");
    EXPECT_EQ(Hex(Decimal(halfway + "1")), "81 01 00 00 00 00");
    // A non-zero digit far beyond the digits the conversion keeps.
    EXPECT_EQ(Hex(Decimal(halfway + zeros + "1")), "81 01 00 00 00 00");
    // The digits alone stand for 10^200, far beyond the largest Real6. Only the value after the
    // exponent is applied may decide about overflow, so digits the conversion does not keep must
    // still count towards the scale.
    EXPECT_EQ(Hex(Decimal("1" + zeros + "E-200")), "81 00 00 00 00 00");
}

TEST(Real6FromDecimalTest, RangeLimits) {
    struct Case {
        std::string_view Text;
        Real6Status Status;
        std::string_view Bytes;  // the result, unchanged from 5.0 on overflow
    };
    // The limits are about 1.7014E38 and 2.9387E-39, so each pair of neighbouring rows straddles
    // one of them. The exponents of eleven digits do not fit in 32 bits and must still end as
    // overflow or zero, not wrap into the valid range. A negative value that underflows loses its
    // sign too.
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
        // A fresh 5.0 for each row, since a successful row overwrites it and the overflow rows
        // expect to find it untouched.
        Real6 value = Decimal("5");
        // Called without the syntax flag, which is optional.
        EXPECT_EQ(Real6FromDecimal(c.Text, value), c.Status) << c.Text;
        EXPECT_EQ(Hex(value), c.Bytes) << c.Text;
    }
}

// A syntax error does not show in the status, which stays Ok, so the flag is the only sign of it.
// It starts as true here to prove that the conversion clears it. Blanks around the number are
// errors, and so is a point or an exponent without digits, whereas "12." and ".75" are accepted
// above.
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

// One row of an operation table. A and B are decimal text that must convert without error, and
// Operator is one of the characters Apply knows.
struct OperationCase {
    std::string_view A;
    char Operator;
    std::string_view B;
    Real6Status Status;
    std::string_view Bytes;  // the result; it starts as 7.0 and stays so on a failure
};

// Hands back the status and leaves the result to the operation. Every character other than '+',
// '-' and '*' divides, so a mistyped operator in a table runs as a division.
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
        // 7.0 is 2^2 * 1.75, the bytes "83 00 00 00 00 60" that the failing rows expect to find
        // again.
        Real6 result = Real6FromInt(7);
        const std::string what = std::string(c.A) + " " + c.Operator + " " + std::string(c.B);
        EXPECT_EQ(Apply(c.Operator, Decimal(c.A), Decimal(c.B), result), c.Status) << what;
        EXPECT_EQ(Hex(result), c.Bytes) << what;
    }
}

// The zero results matter as much as the others: equal operands cancelling, a negative factor
// times zero and zero over a negative divisor must all give six zero bytes, with no sign bit
// carried over from an operand.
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

// Zero over zero counts as a division by zero, so the divisor has to be tested before a zero
// dividend may settle the result.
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
    // The last bit of Largest is worth 2^(126 - 39) = 2^87. 2^86 is thus a tie, which the odd last
    // bit sends upwards, while 2^85 is a quarter of a unit and is rounded away.
    EXPECT_EQ(Real6Add(Largest, PowerOfTwo(85), result), Real6Status::Ok);
    EXPECT_EQ(result, Largest);
    // A zero with stray fraction bytes is still zero.
    EXPECT_EQ(Real6Divide(Largest, Real6{{0, 1, 2, 3, 4, 5}}, result), Real6Status::DivideByZero);
}

// Each dividend with each divisor, both signs, through the prepared
// divisor (a real and an integer dividend) and through Real6Divide.
void CheckPreparedDivisions(const std::vector<int64_t>& integers, const std::vector<Real6>& reals,
                            const std::vector<Real6>& divisors) {
    for (const Real6& by : divisors) {
        Real6Divisor divisor;
        const Real6Status prepared = Real6PrepareDivisor(by, divisor);
        // A zero divisor yields nothing to divide with, so only the refusal is checked. Zeros may
        // therefore stand in the divisor lists.
        if (Real6IsZero(by)) {
            EXPECT_EQ(prepared, Real6Status::DivideByZero) << Hex(by);
            continue;
        }
        ASSERT_EQ(prepared, Real6Status::Ok) << Hex(by);
        // Real6Divide sets the expected status and bytes. Both results start as 7.0, so when the
        // division overflows the comparison also proves that neither way touched its result. A
        // null integer means the dividend is checked as a real only; otherwise it must equal a.
        auto check = [&](const Real6& a, const int64_t* integer) {
            Real6 expected = Real6FromInt(7);
            const Real6Status status = Real6Divide(a, by, expected);
            Real6 result = Real6FromInt(7);
            EXPECT_EQ(Real6DivideBy(a, divisor, result), status) << Hex(a) << " / " << Hex(by);
            EXPECT_EQ(Hex(result), Hex(expected)) << Hex(a) << " / " << Hex(by);
            if (integer == nullptr) return;
            result = Real6FromInt(7);
            EXPECT_EQ(Real6DivideIntegerBy(*integer, divisor, result), status) << *integer;
            EXPECT_EQ(Hex(result), Hex(expected)) << *integer << " / " << Hex(by);
        };
        for (const int64_t integer : integers) {
            // Each integer must be below 2^40 in magnitude, the range Real6DivideIntegerBy
            // accepts; the conversion to a Real6 is then exact and both calls divide the same
            // number.
            for (const int64_t signed_ : {integer, -integer})
                check(Real6FromInt64(signed_), &signed_);
        }
        for (const Real6& a : reals) {
            check(a, nullptr);
            check(Real6Negate(a), nullptr);
        }
    }
}

// The values at the edges of the range: extreme significands, results that
// overflow, underflow or are exact.
const std::vector<Real6>& EdgeValues() {
    // Built on first use, within a running test, because Decimal records its expectations against
    // that test. The last value is 2 - 2^-39, with every fraction bit set.
    static const std::vector<Real6> edges = {
        Largest,         Smallest,         Real6Zero,
        Real6FromInt(1), Real6FromInt(3),  Real6FromInt(-10),
        Real6Max,        PowerOfTwo(-100), Decimal("1E32"),
        Decimal("0.1"),  Decimal("99.99"), Real6{{0x81, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}}};
    return edges;
}

// Pairing the list with itself brings the extremes together: Largest by Smallest overflows,
// Smallest by Largest underflows to zero, and each value by itself gives 1. The zero in the list
// is refused as a divisor and divided as a dividend.
TEST(Real6ArithmeticTest, APreparedDivisorDividesAsDivideDoesAtTheEdges) {
    CheckPreparedDivisions({}, EdgeValues(), EdgeValues());
}

// Integers of every width up to the 40 bits of a significand: one bit, all
// bits, the top and the bottom bit; by the powers of ten an amount is
// scaled with and by significands of few and of all bits.
TEST(Real6ArithmeticTest, APreparedDivisorDividesEveryWidthAsDivideDoes) {
    std::vector<int64_t> integers = {0};
    // Width 3 adds 4, 7 and 5: binary 100, 111 and 101. Width 40 ends with 2^40 - 1, the largest
    // integer allowed.
    for (int width = 1; width <= 40; ++width) {
        const int64_t top = int64_t{1} << (width - 1);
        integers.insert(integers.end(), {top, top * 2 - 1});
        // At width 1 the top bit is also the bottom bit, and top + 1 would be 2, which is already
        // two bits wide.
        if (width > 1) integers.push_back(top + 1);
    }
    std::vector<Real6> divisors = {Real6FromInt(3),
                                   Real6FromInt(-7),
                                   Real6FromInt64(987654321987),
                                   Real6FromInt64((int64_t{1} << 40) - 1),
                                   Real6FromInt64((int64_t{1} << 39) + 1),
                                   Decimal("0.1"),
                                   Decimal("0.3"),
                                   Decimal("1E17"),
                                   Decimal("1E32"),
                                   Smallest,
                                   Largest};
    Real6 power = Real6FromInt(1);
    // Adds 10^0 to 10^18. The powers are exact up to 10^17, as 5^17 = 762939453125 is below 2^40;
    // 10^18 is rounded. The product after the last step is not used.
    for (int exponent = 0; exponent <= 18; ++exponent) {
        divisors.push_back(power);
        power = Multiply(power, Real6FromInt(10));
    }
    CheckPreparedDivisions(integers, EdgeValues(), divisors);
}

// Quotients whose bits past the last one kept are a half and a little more
// (the remainder 1 or 2) or a half and a little less (-1): the estimate of
// the prepared divisor may fall one short there, and only the remainder
// check brings it back to the side of the half that rounding needs. The
// bytes are worked out with exact fractions outside this code.
TEST(Real6ArithmeticTest, QuotientsNextToAHalfwayPoint) {
    // Both integers are below 2^40, so they convert exactly and the division makes the only
    // rounding. Bytes holds the positive quotient; exponent byte 80 marks one from 0.5 up to 1,
    // and 81 one from 1 up to 2.
    const struct {
        int64_t Dividend, Divisor;
        const char* Bytes;
    } cases[] = {
        {853620589884, 987654321987, "80 73 37 2A 42 5D"},
        {838042572631, 984195403063, "80 43 9C EA FB 59"},  // -1
        {592878465884, 644406137049, "80 4C E8 A4 87 6B"},  // +1
        {628376470418, 1011179808603, "80 97 C7 F8 15 1F"},
        {614548356134, 618250702249, "80 4C F3 8A 77 7E"},
        {551170333852, 699471795915, "80 71 CF 1B B9 49"},
        {765859622606, 1010561176983, "80 ED 02 D6 02 42"},
        {755805437831, 758658356551, "80 3B A2 8D 09 7F"},
        {688435240592, 1096101246431, "80 0F 23 9C C9 20"},
        {859962509948, 1062206173935, "80 F9 41 F8 41 4F"},
        {611484084842, 946839217201, "80 98 85 35 54 25"},
        {611119267747, 636703546363, "80 67 24 9B B6 75"},
        {865962248357, 878640459439, "80 D9 AB 5B 4E 7C"},
        {898944061468, 1093177394977, "80 70 7E B5 83 52"},
        {779898965533, 927176655559, "80 85 70 E9 55 57"},
        {637195314541, 1042515029281, "80 70 6B 3D 78 1C"},
        {677477008603, 926669864191, "80 7F 81 91 28 3B"},
        {609139164208, 634230157777, "80 98 E3 4E DF 75"},
        {721006217629, 924765503949, "80 82 89 0C 98 47"},
        {707185828278, 934994174095, "80 C9 E0 5C A0 41"},
        {975940452975, 1097769459661, "80 82 B2 E6 96 63"},
        {616326859472, 624729644907, "80 5F D5 85 8E 7C"},
        {820836046012, 850165931735, "80 73 9A 12 2B 77"},
        {742735562947, 1042912225701, "80 16 8B 12 51 36"},
        {910993746031, 930584777503, "80 91 8B 4F 9C 7A"},
        {1004777029610, 758437042739, "81 7D D8 07 93 29"},
        {888566229140, 755025086547, "81 ED 7D AB A3 16"},
        {897317123150, 705677735041, "81 C0 45 BC C2 22"},
        {977744840734, 620744670903, "81 7D 60 66 9D 49"},
        {884489171975, 620744670903, "81 83 9F 99 62 36"},
        {600502703885, 588666289619, "81 D3 2E DF 92 02"},
        {964230229264, 768122375661, "81 0E 74 EF AD 20"},
        {629672085235, 556197290537, "81 F4 32 B8 E8 10"},
        {1038919786376, 556197290537, "81 0C CD 47 17 6F"},
    };
    for (const auto& c : cases) {
        // Names the pair in every failure below, as these assertions carry no message of their
        // own.
        SCOPED_TRACE(testing::Message() << c.Dividend << " / " << c.Divisor);
        for (const bool negative : {false, true}) {
            const int64_t dividend = negative ? -c.Dividend : c.Dividend;
            // Ties to even look at the magnitude alone, so the negative quotient has the same
            // bytes with only the sign bit set: a last byte of 5D becomes DD.
            const std::string bytes = negative ? Hex(Real6Negate(FromHex(c.Bytes))) : c.Bytes;
            Real6 result;
            ASSERT_EQ(Real6Divide(Real6FromInt64(dividend), Real6FromInt64(c.Divisor), result),
                      Real6Status::Ok);
            EXPECT_EQ(Hex(result), bytes);
            Real6Divisor divisor;
            ASSERT_EQ(Real6PrepareDivisor(Real6FromInt64(c.Divisor), divisor), Real6Status::Ok);
            ASSERT_EQ(Real6DivideBy(Real6FromInt64(dividend), divisor, result), Real6Status::Ok);
            EXPECT_EQ(Hex(result), bytes);
            ASSERT_EQ(Real6DivideIntegerBy(dividend, divisor, result), Real6Status::Ok);
            EXPECT_EQ(Hex(result), bytes);
        }
    }
}

TEST(Real6ArithmeticTest, RoundsToNearestWithTiesToEven) {
    const Real6 one = Real6FromInt(1);
    const Real6 oneUp{{0x81, 0x01, 0, 0, 0, 0}};   // 1 + 2^-39, odd last bit
    const Real6 oneUp2{{0x81, 0x02, 0, 0, 0, 0}};  // 1 + 2^-38
    const Real6 oneUp3{{0x81, 0x03, 0, 0, 0, 0}};
    // 3 * 2^-41 is 0.75 * 2^-39, three quarters of the last bit of 1.
    const Real6 threeQuarterUnit = Multiply(Real6FromInt(3), PowerOfTwo(-41));
    // Exceeds half a unit by only 2^-79. When it is aligned with 1 its low bit falls far below the
    // bits kept, and it must still be remembered there, or the sum would pass for a tie and round
    // down to 1.
    const Real6 halfUnitAndABit{{0x81 - 40, 0x01, 0, 0, 0, 0}};  // 2^-40 * (1 + 2^-39)
    struct Case {
        Real6 A;
        char Operator;
        Real6 B;
        Real6 Expected;
        const char* What;
    };
    // The unit is 2^-39 at and above 1 but 2^-40 just below it. So 1 - 2^-40 is exact, while 1 -
    // 2^-41 lies halfway between 1 - 2^-40, which is odd, and 1, which is even, and goes back to
    // 1.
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
    // The result is also an operand here, so the addition must finish reading its operands before
    // it writes. Doubling the third was exact, which leaves the same 1 + 2^-41 to round as in the
    // product above.
    ASSERT_EQ(Real6Add(sum, third, sum), Real6Status::Ok);
    EXPECT_EQ(Hex(sum), "81 00 00 00 00 00");
}

TEST(Real6ArithmeticTest, SmallestValueAndUnderflow) {
    EXPECT_EQ(Hex(Smallest), "01 00 00 00 00 00");
    const Real6 half = Decimal("0.5");
    // There are no values below 2^-128 with a reduced fraction: half of the smallest one is zero,
    // and the status is still Ok.
    EXPECT_EQ(Hex(Multiply(Smallest, half)), "00 00 00 00 00 00");
    Real6 result = Real6FromInt(7);
    ASSERT_EQ(Real6Divide(Smallest, Real6FromInt(2), result), Real6Status::Ok);
    EXPECT_EQ(Hex(result), "00 00 00 00 00 00");
    // 2^-127 - 2^-128 is 2^-128 itself: cancelling down to the lowest exponent must not be taken
    // for an underflow.
    ASSERT_EQ(Real6Subtract(PowerOfTwo(-127), Smallest, result), Real6Status::Ok);
    EXPECT_EQ(result, Smallest);
    // (2^41 - 1) * 2^-169 = 2^-128 * (1 - 2^-41) lies halfway between the two
    // 40-bit values next to it; the even one is 2^-128 itself.
    const Real6 a = Multiply(Real6FromInt(13367), PowerOfTwo(-80));
    // 13367 * 164511353 = 2^41 - 1. That number has 41 bits and no Real6 holds it, so it is split
    // into factors that are exact. The product starts below 2^-128 and reaches it only by rounding
    // up, which shows that the underflow test must follow the rounding.
    const Real6 b = Multiply(Real6FromInt(164511353), PowerOfTwo(-89));
    EXPECT_EQ(Hex(Multiply(a, b)), Hex(Smallest));
    // (2^41 - 3) * 2^-169 is halfway too, but its even neighbour lies below
    // 2^-128.
    const Real6 c = Multiply(Real6FromInt(23 * 139), PowerOfTwo(-80));
    // 3197 * 687839617 = 2^41 - 3. Halved, it is 2^40 - 1.5, and the tie goes to the even 2^40 -
    // 2, so the rounded value stays below 2^-128 and becomes zero.
    const Real6 d = Multiply(Real6FromInt(687839617), PowerOfTwo(-89));
    EXPECT_EQ(Hex(Multiply(c, d)), "00 00 00 00 00 00");
}

TEST(Real6CompareTest, OrdersBySignAndMagnitude) {
    // Exponent byte 0 with the sign and all fraction bits set: it must compare as equal to zero,
    // not as a negative number.
    const Real6 junkZero{{0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
    // Ascending; equal neighbours are marked.
    struct Entry {
        Real6 Value;
        // Links an entry only to the one directly before it, so no more than two equal values may
        // stand in a row.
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
    // Takes every pair in both orders, and each value with itself, so a comparison that is right
    // only one way round fails. The positions in the list give the expected sign.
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
    // The == of Real6 compares bytes, so this demands six zero bytes; Real6Compare would accept
    // the junk zero as it is.
    EXPECT_EQ(Real6Negate(junkZero), Real6Zero);
    EXPECT_EQ(Real6Negate(Real6Zero), Real6Zero);
    Real6 result;
    ASSERT_EQ(Real6Add(junkZero, junkZero, result), Real6Status::Ok);
    EXPECT_EQ(result, Real6Zero);
    ASSERT_EQ(Real6Multiply(Real6FromInt(-3), junkZero, result), Real6Status::Ok);
    EXPECT_EQ(result, Real6Zero);
    // With a zero operand the other one must come back unchanged, with nothing of the junk bytes
    // mixed in.
    ASSERT_EQ(Real6Add(junkZero, Real6FromInt(-3), result), Real6Status::Ok);
    EXPECT_EQ(result, Real6FromInt(-3));
    EXPECT_EQ(Real6Negate(Real6FromInt(-3)), Real6FromInt(3));
}

TEST(Real6IntegerTest, FromInt) {
    struct Case {
        int32_t Value;
        std::string_view Bytes;
    };
    // INT32_MAX is 2^31 - 1, with 30 ones after the leading bit, so the lowest 9 of the 39
    // fraction bits are zero: "00 FE". The magnitude of INT32_MIN, 2^31, does not fit in an
    // int32_t, so negating it in that type would overflow.
    const std::vector<Case> cases = {
        {0, "00 00 00 00 00 00"},          {1, "81 00 00 00 00 00"},
        {-1, "81 00 00 00 00 80"},         {100, "87 00 00 00 00 48"},
        {INT32_MAX, "9F 00 FE FF FF 7F"},  {INT32_MIN, "A0 00 00 00 00 80"},
        {-123456789, "9B 00 A0 A2 79 EB"},
    };
    for (const Case& c : cases) EXPECT_EQ(Hex(Real6FromInt(c.Value)), c.Bytes) << c.Value;
}

TEST(Real6ToFixedTest, RoundsTheExactValueHalfAwayFromZero) {
    struct Case {
        Real6 Value;
        uint8_t Decimals;
        std::string_view Text;
    };
    // Halves go away from zero here, unlike in the arithmetic: 2.5 gives 3, where ties to even
    // would give 2. The decision rests on the exact stored value, which is why 1.005 gives 1.00.
    // The minus sign depends on the rounded digits, so -0.004 with two decimals has none. The
    // smallest value, about 2.94E-39, first shows at the 39th decimal, as 3.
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
    // The first non-zero digit is the 39th decimal, so 38 zeros come before the 90 digits.
    const std::string exact = "0." + std::string(38, '0') + digits;
    EXPECT_EQ(Real6ToFixed(Smallest, 128), exact);
    // 255 is the most a uint8_t can ask for. The value ends after 128 decimals, and the other 127
    // must be zeros.
    EXPECT_EQ(Real6ToFixed(Smallest, 255), exact + std::string(255 - 128, '0'));
}

}  // namespace
}  // namespace tb
