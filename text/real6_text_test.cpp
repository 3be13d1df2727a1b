// The exact-integer text and the text of whole cents against the plain one
// in double arithmetic, and all reading back to the value, over
// values drawn to find where they could part: random bit patterns of every
// exponent, the lowest and highest significands of each exponent (where
// the spacing of the values below changes), values next to short decimals,
// and two-decimal amounts up to 99,999.99. The fuzz target of the decoder
// compares them on every amount it decodes.
#include "text/real6_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "support/real6_hex.h"
#include "text/field_values.h"

namespace tb::text {
namespace {

Real6 FromParts(uint8_t exponent, uint64_t fraction, bool negative) {
    Real6 value{};
    value.Bytes[0] = exponent;
    for (int i = 1; i <= 5; ++i) value.Bytes[i] = static_cast<uint8_t>(fraction >> (8 * (i - 1)));
    value.Bytes[5] = static_cast<uint8_t>((value.Bytes[5] & 0x7F) | (negative ? 0x80 : 0));
    return value;
}

Real6 FromDecimal(const std::string& text) {
    Real6 value{};
    EXPECT_EQ(Real6FromDecimal(text, value), Real6Status::Ok) << text;
    return value;
}

// The same text every way; counts the values the exact way and the way of
// whole cents take.
class Comparison {
  public:
    void Check(const Real6& value) {
        std::string plain;
        AppendReal6TextByDoubles(plain, value);
        std::string exact;
        if (AppendReal6TextExactly(exact, value)) {
            ++exactly_;
            ASSERT_EQ(exact, plain) << static_cast<int>(value.Bytes[0]);
        } else {
            ASSERT_TRUE(exact.empty());
        }
        std::string cents;
        if (AppendReal6TextOfCents(cents, value)) {
            ++ofCents_;
            ASSERT_EQ(cents, plain) << testing::Hex(value);
        } else {
            ASSERT_TRUE(cents.empty());
        }
        ASSERT_EQ(Real6Text(value), plain);
        // And the text is the value's: 2^117 once showed as 1.66153499473E35,
        // which reads back to the value below.
        Real6 back{};
        ASSERT_EQ(Real6FromDecimal(plain, back), Real6Status::Ok) << plain;
        ASSERT_TRUE(back == value) << plain;
    }
    uint64_t Exactly() const { return exactly_; }
    uint64_t OfCents() const { return ofCents_; }

  private:
    uint64_t exactly_ = 0;
    uint64_t ofCents_ = 0;
};

constexpr uint64_t FractionMask = (uint64_t{1} << 39) - 1;

TEST(Real6TextExactlyTest, GivesThePlainTextOverSampledValues) {
    Comparison comparison;
    std::mt19937_64 random(20261226);
    for (int exponent = 1; exponent <= 255; ++exponent) {
        const auto e = static_cast<uint8_t>(exponent);
        for (uint64_t fraction : {uint64_t{0}, uint64_t{1}, FractionMask - 1, FractionMask}) {
            comparison.Check(FromParts(e, fraction, false));
            comparison.Check(FromParts(e, fraction, true));
        }
        for (int i = 0; i < 60; ++i) {
            comparison.Check(FromParts(e, random() & FractionMask, (i & 1) != 0));
        }
    }
    // Values a few units of the last place from short decimals, where the
    // shortest text is a tie or a near one.
    for (int i = 0; i < 4000; ++i) {
        const int digits = static_cast<int>(random() % 9) + 1;
        const int scale = static_cast<int>(random() % 16) - 4;
        std::string text =
            std::to_string(random() % 1000000000 % static_cast<uint64_t>(std::pow(10, digits)));
        text += "E" + std::to_string(scale);
        const Real6 near = FromDecimal(text);
        const uint64_t fraction = (uint64_t{near.Bytes[5] & 0x7Fu} << 32) |
                                  uint64_t{near.Bytes[4]} << 24 | uint64_t{near.Bytes[3]} << 16 |
                                  uint64_t{near.Bytes[2]} << 8 | near.Bytes[1];
        if (near.Bytes[0] == 0) continue;
        for (int64_t step = -3; step <= 3; ++step) {
            const uint64_t moved = fraction + static_cast<uint64_t>(step);
            if (moved <= FractionMask) comparison.Check(FromParts(near.Bytes[0], moved, false));
        }
    }
    // Two-decimal amounts, every 1,999th cent up to 99,999.99 either way.
    for (int64_t cents = -9999999; cents <= 9999999; cents += 1999) {
        const std::string text = std::to_string(cents / 100) + "." +
                                 std::to_string(100 + (cents < 0 ? -cents : cents) % 100).substr(1);
        comparison.Check(FromDecimal(cents < 0 && cents > -100 ? "-" + text : text));
    }
    EXPECT_GT(comparison.Exactly(), 40000u) << "most values take the exact way";
}

Real6 Moved(const Real6& value, int64_t units) {
    uint64_t bits = 0;
    for (int i = 5; i >= 1; --i) bits = bits << 8 | value.Bytes[i];
    const uint64_t fraction = (bits & FractionMask) + static_cast<uint64_t>(units);
    return FromParts(value.Bytes[0], fraction & FractionMask, (value.Bytes[5] & 0x80) != 0);
}

TEST(Real6TextOfCentsTest, TakesTheAmountsOfWholeCentsInItsRange) {
    const struct {
        std::string In;
        std::string Out;  // empty: left to the other ways
    } cases[] = {
        {"0.01", "0.01"},   {"-0.05", "-0.05"},
        {"0.5", "0.5"},     {"2372.10", "2372.1"},
        {"-100", "-100"},   {"99999.99", "99999.99"},
        {"1E6", "1000000"}, {"4294967295.99", "4294967295.99"},  // just below 2^32
        {"4294967296", ""},                                      // 2^32
        {"0.00390625", ""},                                      // 2^-8, no whole cent near
        {"0.004", ""},      {"0.001", ""},
        {"0.125", ""},  // exactly a Real6, halfway between two cents
        {"1234.567", ""},   {"1E25", ""},
    };
    for (const auto& c : cases) {
        std::string text;
        EXPECT_EQ(AppendReal6TextOfCents(text, FromDecimal(c.In)), !c.Out.empty()) << c.In;
        EXPECT_EQ(text, c.Out) << c.In;
    }
    std::string zero;
    EXPECT_FALSE(AppendReal6TextOfCents(zero, Real6Zero));

    // Every cent up to 50.00 either way, then every 85,899,349th up to 2^32,
    // each taken, with its neighbours one unit of the last place away,
    // which are whole cents only where cents lie that close; and the lowest
    // significands, where the values below lie twice as close. Every text
    // is the plain one.
    Comparison comparison;
    const auto checkAround = [&](int64_t cents) {
        const uint64_t magnitude = static_cast<uint64_t>(cents < 0 ? -cents : cents);
        const std::string text = std::string(cents < 0 ? "-" : "") +
                                 std::to_string(magnitude / 100) + "." +
                                 std::to_string(100 + magnitude % 100).substr(1);
        const Real6 value = FromDecimal(text);
        const uint64_t before = comparison.OfCents();
        comparison.Check(value);
        ASSERT_EQ(comparison.OfCents(), before + 1) << text;
        for (int64_t units : {-1, 1}) comparison.Check(Moved(value, units));
    };
    for (int64_t cents = -5000; cents <= 5000; ++cents) {
        if (cents != 0) checkAround(cents);
    }
    for (int64_t cents = 5000; cents < (int64_t{1} << 32) * 100; cents += 85899349) {
        checkAround(cents);
        checkAround(-cents - 17);
    }
    for (int exponent = 115; exponent <= 165; ++exponent) {
        comparison.Check(FromParts(static_cast<uint8_t>(exponent), 0, false));
        comparison.Check(FromParts(static_cast<uint8_t>(exponent - 1), FractionMask, true));
    }
}

}  // namespace
}  // namespace tb::text
