#include "core/real6.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "core/wide_unsigned.h"

namespace tb {
namespace {

__extension__ typedef unsigned __int128 Uint128;

constexpr int SignificandBits = 40;  // the hidden bit and the 39 fraction bits
constexpr uint64_t HiddenBit = uint64_t{1} << (SignificandBits - 1);
// A significand s with exponent byte e is worth s * 2^(e - ScaleBias).
constexpr int ScaleBias = 129 + SignificandBits - 1;
constexpr int LargestExponentByte = 255;
constexpr uint8_t SignBit = 0x80;
// A prepared divisor's reciprocal is 2^ReciprocalBits over its significand.
constexpr int ReciprocalBits = 103;

// The value Significand * 2^Exponent; a zero Significand is zero.
struct Unpacked {
    bool Negative = false;
    int Exponent = 0;
    uint64_t Significand = 0;
};

Unpacked Unpack(const Real6& value) {
    Unpacked result;
    if (Real6IsZero(value)) return result;
    uint64_t fraction = 0;
    for (int i = 5; i >= 1; --i) fraction = fraction << 8 | value.Bytes[i];
    result.Negative = (value.Bytes[5] & SignBit) != 0;
    result.Exponent = value.Bytes[0] - ScaleBias;
    result.Significand = (fraction & (HiddenBit - 1)) | HiddenBit;
    return result;
}

// Rounds mantissa * 2^exponent to the nearest Real6, ties to even. sticky says
// that the exact value lies a little above it, by less than the mantissa's
// last bit; a caller that passes it gives more than 40 mantissa bits, so the
// rounding bit is a real bit of the mantissa.
Real6Status Pack(bool negative, int exponent, Uint128 mantissa, bool sticky, Real6& result) {
    if (mantissa == 0) {
        result = Real6Zero;
        return Real6Status::Ok;
    }
    // Bits beyond the lowest 64 that are not needed for rounding only tell
    // whether the value lies above what is kept.
    auto kept = static_cast<uint64_t>(mantissa);
    if (const auto high = static_cast<uint64_t>(mantissa >> 64); high != 0) {
        const int shift = static_cast<int>(std::bit_width(high));
        sticky = sticky || (mantissa & ((Uint128{1} << shift) - 1)) != 0;
        kept = static_cast<uint64_t>(mantissa >> shift);
        exponent += shift;
    }
    const int width = static_cast<int>(std::bit_width(kept));
    if (width > SignificandBits) {
        const int shift = width - SignificandBits;
        const uint64_t dropped = kept & ((uint64_t{1} << shift) - 1);
        const uint64_t half = uint64_t{1} << (shift - 1);
        kept >>= shift;
        exponent += shift;
        const bool odd = (kept & 1) != 0;
        if (dropped > half || (dropped == half && (sticky || odd))) {
            ++kept;
            if ((kept >> SignificandBits) != 0) {
                kept >>= 1;
                ++exponent;
            }
        }
    } else {
        kept <<= SignificandBits - width;
        exponent -= SignificandBits - width;
    }

    const int exponentByte = exponent + ScaleBias;
    if (exponentByte > LargestExponentByte) return Real6Status::Overflow;
    if (exponentByte < 1) {
        result = Real6Zero;
        return Real6Status::Ok;
    }
    // The six bytes put together first and stored at once, so that a caller
    // that reads them back as a whole does not wait on six small stores.
    const uint64_t packed = static_cast<uint64_t>(exponentByte) | (kept & (HiddenBit - 1)) << 8 |
                            (negative ? uint64_t{SignBit} << 40 : 0);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(result.Bytes.data(), &packed, result.Bytes.size());
    } else {
        for (int i = 0; i < 6; ++i) result.Bytes[i] = static_cast<uint8_t>(packed >> (8 * i));
    }
    return Real6Status::Ok;
}

Real6Status AddUnpacked(Unpacked a, Unpacked b, Real6& result) {
    if (b.Significand == 0) return Pack(a.Negative, a.Exponent, a.Significand, false, result);
    if (a.Significand == 0) return Pack(b.Negative, b.Exponent, b.Significand, false, result);
    if (b.Exponent > a.Exponent || (b.Exponent == a.Exponent && b.Significand > a.Significand)) {
        std::swap(a, b);
    }
    // The larger operand moves up by Guard bits, so aligning the smaller one
    // loses bits only when it lies far below; those lost bits become sticky.
    constexpr int Guard = 64;
    const Uint128 larger = Uint128{a.Significand} << Guard;
    const int distance = a.Exponent - b.Exponent;
    Uint128 smaller = 0;
    bool sticky = true;
    if (distance < Guard + SignificandBits) {
        const Uint128 full = Uint128{b.Significand} << Guard;
        smaller = full >> distance;
        sticky = (smaller << distance) != full;
    }
    Uint128 sum = 0;
    if (a.Negative == b.Negative) {
        sum = larger + smaller;
    } else {
        // The exact difference is larger - smaller - (a fraction of one),
        // which is (larger - smaller - 1) plus a fraction.
        sum = larger - smaller - (sticky ? 1 : 0);
    }
    return Pack(a.Negative, a.Exponent - Guard, sum, sticky, result);
}

// A decimal text split into its parts: the value is (-1)^Negative *
// Digits * 10^Scale, plus a little more when DroppedNonZero is set.
struct DecimalParts {
    bool Negative = false;
    WideUnsigned Digits;
    int DigitCount = 0;  // significant digits kept in Digits
    int64_t Scale = 0;
    bool DroppedNonZero = false;
};

// Digits beyond this many significant ones only tell whether the value lies
// above the kept ones: every value at which the rounding below can change (a
// binary fraction of at most 45 bits in the Real6 range) has fewer
// significant digits, so the result stays exact.
constexpr int KeptDigits = 160;
constexpr int64_t ExponentCap = 100000;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

void TakeDigit(DecimalParts& parts, char c, bool afterPoint) {
    const auto digit = static_cast<uint32_t>(c - '0');
    if (parts.DigitCount == 0 && digit == 0) {
        if (afterPoint) --parts.Scale;
    } else if (parts.DigitCount < KeptDigits) {
        parts.Digits.MultiplyAdd(10, digit);
        ++parts.DigitCount;
        if (afterPoint) --parts.Scale;
    } else {
        if (digit != 0) parts.DroppedNonZero = true;
        if (!afterPoint) ++parts.Scale;
    }
}

bool ParseDecimal(std::string_view text, DecimalParts& parts) {
    std::size_t pos = 0;
    auto more = [&] { return pos < text.size(); };
    if (more() && (text[pos] == '-' || text[pos] == '+')) parts.Negative = text[pos++] == '-';
    bool anyDigit = false;
    bool afterPoint = false;
    for (; more(); ++pos) {
        const char c = text[pos];
        if (IsDigit(c)) {
            TakeDigit(parts, c, afterPoint);
            anyDigit = true;
        } else if (c == '.' && !afterPoint) {
            afterPoint = true;
        } else {
            break;
        }
    }
    if (!anyDigit) return false;
    if (more() && (text[pos] == 'E' || text[pos] == 'e')) {
        ++pos;
        bool negativeExponent = false;
        if (more() && (text[pos] == '-' || text[pos] == '+')) negativeExponent = text[pos++] == '-';
        const std::size_t start = pos;
        int64_t exponent = 0;
        for (; more() && IsDigit(text[pos]); ++pos) {
            exponent = std::min(exponent * 10 + (text[pos] - '0'), ExponentCap);
        }
        if (pos == start) return false;
        parts.Scale += negativeExponent ? -exponent : exponent;
    }
    return pos == text.size();
}

void MultiplyByPowerOfTen(WideUnsigned& value, int64_t power) {
    for (int64_t i = 0; i < power; ++i) value.MultiplyAdd(10, 0);
}

}  // namespace

bool Real6IsZero(const Real6& value) {
    return value.Bytes[0] == 0;
}

bool Real6IsNegative(const Real6& value) {
    return !Real6IsZero(value) && (value.Bytes[5] & SignBit) != 0;
}

Real6 Real6Negate(const Real6& value) {
    if (Real6IsZero(value)) return Real6Zero;
    Real6 result = value;
    result.Bytes[5] ^= SignBit;
    return result;
}

Real6Status Real6Add(const Real6& a, const Real6& b, Real6& result) {
    return AddUnpacked(Unpack(a), Unpack(b), result);
}

Real6Status Real6Subtract(const Real6& a, const Real6& b, Real6& result) {
    Unpacked negated = Unpack(b);
    negated.Negative = !negated.Negative;
    return AddUnpacked(Unpack(a), negated, result);
}

Real6Status Real6Multiply(const Real6& a, const Real6& b, Real6& result) {
    const Unpacked x = Unpack(a);
    const Unpacked y = Unpack(b);
    const Uint128 product = Uint128{x.Significand} * y.Significand;
    return Pack(x.Negative != y.Negative, x.Exponent + y.Exponent, product, false, result);
}

Real6Status Real6Divide(const Real6& a, const Real6& b, Real6& result) {
    const Unpacked x = Unpack(a);
    const Unpacked y = Unpack(b);
    if (y.Significand == 0) return Real6Status::DivideByZero;
    // 80 extra quotient bits, far more than rounding needs; the remainder
    // tells whether the quotient is exact.
    constexpr int QuotientShift = 80;
    const Uint128 dividend = Uint128{x.Significand} << QuotientShift;
    const Uint128 quotient = dividend / y.Significand;
    const bool sticky = dividend % y.Significand != 0;
    return Pack(x.Negative != y.Negative, x.Exponent - y.Exponent - QuotientShift, quotient, sticky,
                result);
}

Real6Status Real6PrepareDivisor(const Real6& value, Real6Divisor& divisor) {
    const Unpacked y = Unpack(value);
    if (y.Significand == 0) return Real6Status::DivideByZero;
    // Only a significand of exactly 2^39 would give 2^64.
    const Uint128 reciprocal = (Uint128{1} << ReciprocalBits) / y.Significand;
    divisor.Negative = y.Negative;
    divisor.Exponent = y.Exponent;
    divisor.Significand = y.Significand;
    divisor.Reciprocal = static_cast<uint64_t>(std::min<Uint128>(reciprocal, ~uint64_t{0}));
    return Real6Status::Ok;
}

namespace {

Real6Status DivideUnpackedBy(const Unpacked& x, const Real6Divisor& divisor, Real6& result) {
    // With r = floor(2^103 / y) (or 2^64 - 1), the estimate x * r / 2^40 of
    // x * 2^63 / y falls short by less than one, as x < 2^40: the floor of
    // the quotient is the estimate or one more, and the remainder tells
    // which. Its 63 or 64 bits round as Real6Divide's longer quotient does.
    constexpr int QuotientShift = 63;
    auto quotient = static_cast<uint64_t>((Uint128{x.Significand} * divisor.Reciprocal) >>
                                          (ReciprocalBits - QuotientShift));
    Uint128 remainder =
        (Uint128{x.Significand} << QuotientShift) - Uint128{quotient} * divisor.Significand;
    if (remainder >= divisor.Significand) {
        ++quotient;
        remainder -= divisor.Significand;
    }
    return Pack(x.Negative != divisor.Negative, x.Exponent - divisor.Exponent - QuotientShift,
                quotient, remainder != 0, result);
}

}  // namespace

Real6Status Real6DivideBy(const Real6& a, const Real6Divisor& divisor, Real6& result) {
    return DivideUnpackedBy(Unpack(a), divisor, result);
}

Real6Status Real6DivideIntegerBy(int64_t integer, const Real6Divisor& divisor, Real6& result) {
    Unpacked x;
    if (integer != 0) {
        const auto magnitude = static_cast<uint64_t>(integer < 0 ? -integer : integer);
        const int shift = SignificandBits - static_cast<int>(std::bit_width(magnitude));
        x.Negative = integer < 0;
        x.Significand = magnitude << shift;
        x.Exponent = -shift;
    }
    return DivideUnpackedBy(x, divisor, result);
}

int Real6Compare(const Real6& a, const Real6& b) {
    auto key = [](const Real6& value) -> int64_t {
        const Unpacked u = Unpack(value);
        if (u.Significand == 0) return 0;
        const auto magnitude =
            static_cast<int64_t>((static_cast<uint64_t>(value.Bytes[0]) << (SignificandBits - 1)) |
                                 (u.Significand & (HiddenBit - 1)));
        return u.Negative ? -magnitude : magnitude;
    };
    const int64_t x = key(a);
    const int64_t y = key(b);
    return (x > y) - (x < y);
}

Real6 Real6FromInt(int32_t value) {
    const int64_t wide = value;
    Real6 result;
    // Every int32 fits: no overflow and no rounding.
    Pack(wide < 0, 0, static_cast<Uint128>(wide < 0 ? -wide : wide), false, result);
    return result;
}

Real6 Real6FromInt64(int64_t value) {
    const Uint128 magnitude =
        value < 0 ? static_cast<Uint128>(-(value + 1)) + 1 : static_cast<Uint128>(value);
    Real6 result;
    // Every int64 is far inside the range: rounding at most, no overflow.
    Pack(value < 0, 0, magnitude, false, result);
    return result;
}

Real6Status Real6FromDecimal(std::string_view text, Real6& result, bool* syntaxOk) {
    DecimalParts parts;
    const bool ok = ParseDecimal(text, parts);
    if (syntaxOk != nullptr) *syntaxOk = ok;
    if (!ok) return Real6Status::Ok;
    if (parts.DigitCount == 0) {
        result = Real6Zero;
        return Real6Status::Ok;
    }
    // The value lies in [10^(count - 1 + scale), 10^(count + scale)); the
    // Real6 range is about 2.9E-39 to 1.7E38.
    if (parts.DigitCount - 1 + parts.Scale >= 39) return Real6Status::Overflow;
    if (parts.DigitCount + parts.Scale <= -39) {
        result = Real6Zero;
        return Real6Status::Ok;
    }

    WideUnsigned numerator = parts.Digits;
    WideUnsigned denominator = WideUnsigned::FromU64(1);
    MultiplyByPowerOfTen(numerator, parts.Scale);
    MultiplyByPowerOfTen(denominator, -parts.Scale);

    // Scale the fraction so that its quotient has 44 or 45 bits, then divide
    // one quotient bit at a time.
    constexpr int QuotientBits = 45;
    const int shift = QuotientBits - 1 - (numerator.BitLength() - denominator.BitLength());
    if (shift >= 0) {
        numerator.ShiftLeft(shift);
    } else {
        denominator.ShiftLeft(-shift);
    }
    denominator.ShiftLeft(QuotientBits);
    uint64_t quotient = 0;
    for (int bit = 0; bit < QuotientBits; ++bit) {
        denominator.ShiftRight(1);
        quotient <<= 1;
        if (Compare(numerator, denominator) >= 0) {
            numerator.Subtract(denominator);
            quotient |= 1;
        }
    }
    const bool sticky = !numerator.IsZero() || parts.DroppedNonZero;
    return Pack(parts.Negative, -shift, quotient, sticky, result);
}

std::string Real6ToFixed(const Real6& value, uint8_t decimals) {
    const Unpacked u = Unpack(value);
    // The value times 10^decimals, rounded half away from zero.
    WideUnsigned scaled = WideUnsigned::FromU64(u.Significand);
    MultiplyByPowerOfTen(scaled, decimals);
    if (u.Exponent >= 0) {
        scaled.ShiftLeft(u.Exponent);
    } else {
        scaled.ShiftRight(-u.Exponent - 1);
        scaled.MultiplyAdd(1, 1);
        scaled.ShiftRight(1);
    }
    const bool negative = u.Negative && !scaled.IsZero();

    std::string digits;
    while (!scaled.IsZero() || digits.size() <= decimals) {
        digits.push_back(static_cast<char>('0' + scaled.DivideSmall(10)));
    }
    if (decimals > 0) digits.insert(digits.begin() + decimals, '.');
    if (negative) digits.push_back('-');
    std::reverse(digits.begin(), digits.end());
    return digits;
}

}  // namespace tb
