// Real6, the 6-byte floating-point number of every amount field.
//
// Byte 0 is the power-of-two exponent e, biased by 129; e = 0 means zero
// whatever the other bytes hold. Bytes 1 to 5 hold the 39-bit fraction f,
// byte 1 least significant, and in bit 7 of byte 5 the sign. The value is
// (-1)^sign * 2^(e - 129) * (1 + f / 2^39).
//
// Every operation rounds its exact result to the nearest 40-bit significand,
// ties to even. A result below 2^-128 after rounding is zero, and a zero
// result is always six zero bytes: no negative zero, no leftover fraction. A
// stored zero with other bytes set is read as zero by every operation. A
// result beyond the largest Real6 is reported as an overflow; on any status
// other than Ok the result argument is left as it was.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace tb {

struct Real6 {
    std::array<uint8_t, 6> Bytes{};

    friend bool operator==(const Real6&, const Real6&) = default;
};

static_assert(sizeof(Real6) == 6);
static_assert(std::is_trivially_copyable_v<Real6>);

enum class Real6Status : uint8_t { Ok, Overflow, DivideByZero };

constexpr Real6 Real6Zero{};
// The Real6 nearest to 1.0E38 (about 9.999999999999182E37), the largest
// amount the conversions produce.
constexpr Real6 Real6Max{{0xFF, 0xB5, 0x50, 0x99, 0x76, 0x16}};

Real6Status Real6Add(const Real6& a, const Real6& b, Real6& result);
Real6Status Real6Subtract(const Real6& a, const Real6& b, Real6& result);
Real6Status Real6Multiply(const Real6& a, const Real6& b, Real6& result);
Real6Status Real6Divide(const Real6& a, const Real6& b, Real6& result);

// A non-zero divisor made ready for many divisions: its reciprocal, so
// that Real6DivideBy multiplies where Real6Divide divides, with the same
// result to the bit.
struct Real6Divisor {
    bool Negative = false;
    int Exponent = 0;
    uint64_t Significand = 0;
    uint64_t Reciprocal = 0;  // floor(2^103 / Significand), at most 2^64 - 1
};

// DivideByZero for a zero divisor, which leaves divisor as it was.
Real6Status Real6PrepareDivisor(const Real6& value, Real6Divisor& divisor);
Real6Status Real6DivideBy(const Real6& a, const Real6Divisor& divisor, Real6& result);
// An integer of a magnitude below 2^40, exactly a Real6, divided: as
// Real6DivideBy of Real6FromInt64(integer).
Real6Status Real6DivideIntegerBy(int64_t integer, const Real6Divisor& divisor, Real6& result);

int Real6Compare(const Real6& a, const Real6& b);  // -1, 0 or 1
bool Real6IsZero(const Real6& value);
bool Real6IsNegative(const Real6& value);  // false for zero
Real6 Real6Negate(const Real6& value);     // zero stays six zero bytes

Real6 Real6FromInt(int32_t value);
// Rounded to the nearest Real6 (ties to even); exact below 2^40.
Real6 Real6FromInt64(int64_t value);

// Decimal text: an optional sign, digits with an optional point, and an
// optional exponent ("1234.5678", "-1E38", "1.0E38", ".5"), converted
// exactly to the nearest Real6. Text that is not a number leaves result
// unchanged, returns Ok and sets *syntaxOk to false.
Real6Status Real6FromDecimal(std::string_view text, Real6& result, bool* syntaxOk = nullptr);

// The exact value in fixed-point notation with the given number of decimals,
// rounded half away from zero: "-" for a negative value that does not round
// to zero, no point when decimals is 0.
std::string Real6ToFixed(const Real6& value, uint8_t decimals);

}  // namespace tb
