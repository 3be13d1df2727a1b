// The shortest text in exact integer arithmetic. The value is m 2^q with a
// 40-bit m; for each number of significant digits, the correctly rounded
// decimal D 10^k (ties to even, as the plain version's text of the double
// rounds) reads back when it lies closer to the value than half a unit of
// m's last place (below the lowest m, half of that). Exactly on the bound,
// Real6FromDecimal decides, as it does in the plain version.
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "text/decimal_text.h"
#include "text/real6_text.h"

namespace tb::text {

namespace {

__extension__ typedef unsigned __int128 Wide;

constexpr int Real6Bias = 129;
constexpr int FractionBits = 39;

constexpr std::array<Wide, 39> PowersOfTen = [] {
    std::array<Wide, 39> powers{};
    Wide power = 1;
    for (Wide& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();

// 10^n for n from 0 to 38.
Wide Pow10(int n) {
    return PowersOfTen[static_cast<size_t>(n)];
}

// num / den and its remainder, in 64 bits where both fit.
void Divide(Wide num, Wide den, Wide& quotient, Wide& remainder) {
    if ((num >> 64) == 0) {
        const auto n = static_cast<uint64_t>(num);
        const auto d = static_cast<uint64_t>(den);  // den <= num, or the quotient is 0
        if ((den >> 64) != 0 || d > n) {
            quotient = 0;
            remainder = num;
        } else {
            quotient = n / d;
            remainder = n % d;
        }
        return;
    }
    quotient = num / den;
    remainder = num % den;
}

// a 2^shift, false when it does not fit.
bool ShiftLeft(Wide a, int shift, Wide& result) {
    if (shift >= 128 || (shift > 0 && (a >> (128 - shift)) != 0)) return false;
    result = a << shift;
    return true;
}

bool Multiply(Wide a, Wide b, Wide& result) {
    return !__builtin_mul_overflow(a, b, &result);
}

// The value over 10^k as the fraction num / den, both integers.
struct Scaled {
    Wide Num;
    Wide Den;
};

bool ScaleByPowerOfTen(uint64_t m, int q, int k, Scaled& scaled) {
    // Powers of ten up to 10^38 fit; beyond, the value is out of range.
    if (k > 38 || k < -38) return false;
    Wide num = 0;
    Wide den = 0;
    if (!ShiftLeft(m, q > 0 ? q : 0, num) || !Multiply(num, Pow10(k < 0 ? -k : 0), num) ||
        !ShiftLeft(Pow10(k > 0 ? k : 0), q < 0 ? -q : 0, den)) {
        return false;
    }
    scaled = {num, den};
    return true;
}

// The digits of a value below 10^17.
std::string DigitsOf(Wide wide) {
    auto value = static_cast<uint64_t>(wide);
    char digits[20];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + static_cast<int>(value % 10));
        value /= 10;
    } while (value != 0);
    return {std::reverse_iterator<char*>(digits + count), std::reverse_iterator<char*>(digits)};
}

}  // namespace

bool AppendReal6TextExactly(std::string& text, const Real6& value) {
    if (Real6IsZero(value)) {
        text += '0';
        return true;
    }
    uint64_t m = 0;
    for (int i = 5; i >= 1; --i) m = m << 8 | value.Bytes[i];
    m = (m & ((uint64_t{1} << FractionBits) - 1)) | uint64_t{1} << FractionBits;
    const int q = value.Bytes[0] - Real6Bias - FractionBits;
    const bool negative = (value.Bytes[5] & 0x80) != 0;

    // The exponent of ten of the first digit: estimated, then made exact.
    int first = static_cast<int>(std::floor(std::log10(std::ldexp(static_cast<double>(m), q))));
    for (;;) {
        Scaled scaled{};
        if (!ScaleByPowerOfTen(m, q, first, scaled)) return false;
        Wide digit = 0;
        Wide rest = 0;
        Divide(scaled.Num, scaled.Den, digit, rest);
        if (digit == 0) {
            --first;
        } else if (digit >= 10) {
            ++first;
        } else {
            break;
        }
    }
    // Half a unit of m's last place, over 10^k and doubled, is
    // 2^max(q, 0) 10^max(-k, 0) / den; the distance is compared in those
    // units, multiplied by den.
    for (int precision = 1; precision < MostDigits; ++precision) {
        const int k = first - precision + 1;
        Scaled scaled{};
        if (!ScaleByPowerOfTen(m, q, k, scaled)) return false;
        Wide digits = 0;
        Wide rest = 0;
        Divide(scaled.Num, scaled.Den, digits, rest);
        const Wide twiceRest = rest * 2;  // rest < den < 2^127
        if (twiceRest > scaled.Den || (twiceRest == scaled.Den && (digits & 1) != 0)) ++digits;
        Wide placed = 0;
        if (!Multiply(digits, scaled.Den, placed)) return false;
        const Wide distance = placed > scaled.Num ? placed - scaled.Num : scaled.Num - placed;
        Wide bound = 0;
        if (!ShiftLeft(Pow10(k < 0 ? -k : 0), q > 0 ? q : 0, bound) || (distance >> 126) != 0) {
            return false;
        }
        // Below the lowest significand the values below lie twice as close.
        const bool halved = m == uint64_t{1} << FractionBits && placed < scaled.Num;
        const Wide twiceDistance = distance * (halved ? 4 : 2);
        if (twiceDistance > bound) continue;
        int exponent = first;
        if (digits == Pow10(precision)) {
            digits /= 10;
            ++exponent;
        }
        if (twiceDistance == bound) {
            std::string candidate;
            AppendDecimal(candidate, negative, DigitsOf(digits), exponent);
            Real6 back{};
            if (Real6FromDecimal(candidate, back) != Real6Status::Ok || !(back == value)) continue;
        }
        AppendDecimal(text, negative, DigitsOf(digits), exponent);
        return true;
    }
    return false;
}

}  // namespace tb::text
