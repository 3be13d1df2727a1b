// The prepared-reciprocal division (Real6DivideBy, Real6DivideIntegerBy)
// against the plain one (Real6Divide) and both against the quotient
// rounded here from an exact integer division, over constructed pairs of
// integers below 2^40: the pair whose remainder once went uncorrected, and
// quotients whose rest lies just below, on or just above half a unit of
// the last place.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/real6.h"
#include "support/real6_hex.h"

namespace tb {
namespace {

using testing::Hex;

__extension__ typedef unsigned __int128 Wide;

// The shift that makes a 2^shift / b a 40-bit significand (a, b from 1 to
// 2^40 - 1).
int QuotientShift(uint64_t a, uint64_t b) {
    int shift = 0;
    while ((Wide{a} << shift) / b < (Wide{1} << 39)) ++shift;
    while (shift > 0 && (Wide{a} << shift) / b >= (Wide{1} << 40)) --shift;
    return shift;
}

// a / b rounded to 40 bits, ties to even, built byte by byte.
Real6 ExactQuotient(uint64_t a, uint64_t b) {
    const int shift = QuotientShift(a, b);
    const Wide scaled = Wide{a} << shift;
    uint64_t q = static_cast<uint64_t>(scaled / b);
    const Wide rest = scaled % b;
    if (rest * 2 > b || (rest * 2 == b && (q & 1) != 0)) ++q;
    int exponent = 129 + 39 - shift;
    if (q == uint64_t{1} << 40) {
        q >>= 1;
        ++exponent;
    }
    Real6 value{};
    value.Bytes[0] = static_cast<uint8_t>(exponent);
    const uint64_t fraction = q & ((uint64_t{1} << 39) - 1);
    for (int i = 1; i <= 5; ++i) value.Bytes[i] = static_cast<uint8_t>(fraction >> (8 * (i - 1)));
    return value;
}

// x with x 2^shift = rest (mod b), for an odd b: a dividend whose quotient
// by b, its significand taken with that shift, leaves that rest.
uint64_t DividendLeaving(uint64_t rest, uint64_t b, int shift) {
    // The inverse of 2 modulo b is (b + 1) / 2.
    const Wide half = (Wide{b} + 1) / 2;
    Wide x = rest % b;
    for (int i = 0; i < shift; ++i) x = x * half % b;
    return static_cast<uint64_t>(x);
}

TEST(Real6DivisorTest, PreparedAndPlainDivisionsGiveTheExactlyRoundedQuotient) {
    struct Pair {
        uint64_t A;
        uint64_t B;
    };
    std::vector<Pair> pairs = {{853620589884, 987654321987},  {1, 3},
                               {(uint64_t{1} << 40) - 1, 3},  {2, (uint64_t{1} << 40) - 1},
                               {999999999999, 1000000000000}, {1, 10}};
    // Rests of b/2 - 1, (b - 1)/2, (b + 1)/2 and b/2 + 1 after 40 bits: the
    // quotient just below, on either side of and just above halfway.
    for (uint64_t b : {987654321987ull, 0xFFFFFFFFFFull, 0x8000000001ull, 1000000000001ull, 3ull,
                       1234567ull, 999999999989ull}) {
        for (uint64_t rest : {b / 2 - 1, b / 2, b / 2 + 1, b / 2 + 2}) {
            for (int shift = 1; shift <= 80; ++shift) {
                const uint64_t a = DividendLeaving(rest, b, shift);
                if (a != 0 && QuotientShift(a, b) == shift) pairs.push_back({a, b});
            }
        }
    }
    ASSERT_GT(pairs.size(), 30u);
    for (const Pair& p : pairs) {
        const Real6 a = Real6FromInt64(static_cast<int64_t>(p.A));
        const Real6 b = Real6FromInt64(static_cast<int64_t>(p.B));
        const std::string exact = Hex(ExactQuotient(p.A, p.B));
        Real6 plain{};
        ASSERT_EQ(Real6Divide(a, b, plain), Real6Status::Ok);
        EXPECT_EQ(Hex(plain), exact) << p.A << " / " << p.B << " plain";
        Real6Divisor divisor{};
        ASSERT_EQ(Real6PrepareDivisor(b, divisor), Real6Status::Ok);
        Real6 prepared{};
        ASSERT_EQ(Real6DivideBy(a, divisor, prepared), Real6Status::Ok);
        EXPECT_EQ(Hex(prepared), exact) << p.A << " / " << p.B << " prepared";
        Real6 integer{};
        ASSERT_EQ(Real6DivideIntegerBy(static_cast<int64_t>(p.A), divisor, integer),
                  Real6Status::Ok);
        EXPECT_EQ(Hex(integer), exact) << p.A << " / " << p.B << " integer";
    }
    EXPECT_EQ(Hex(ExactQuotient(853620589884, 987654321987)).substr(0, 5), "80 73")
        << "the reference itself";
}

}  // namespace
}  // namespace tb
