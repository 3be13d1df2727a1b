/*
 * Turns a Real6 into a whole coefficient and a decimal scale, the value being Coefficient /
 * 10^Scale, so that sums and comparisons are exact. DecimalOfReal6 prefers a whole number of cents
 * where that reads back to the same Real6, and otherwise takes the shortest text. Addition,
 * subtraction and comparison bring both values to one scale and report int64_t overflow as
 * failure.
 */
#include "export/exact_decimal.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "text/field_values.h"

namespace tb::exports {

namespace {

constexpr int Real6Bias = 129;
constexpr int FractionBits = 39;
constexpr int SignificandBits = FractionBits + 1;
// Below this magnitude a cent is larger than the last place of a Real6, so
// at most one whole number of cents reads back to a given Real6.
constexpr double CentsLimit = 4294967296.0;  // 2^32

struct Real6Parts {
    bool Negative = false;
    uint64_t Significand = 0;  // 2^39 to 2^40 - 1
    int Exponent = 0;          // of the significand's last bit
};

// Byte 0 is the exponent, and bytes 5 down to 1 the fraction, whose top bit is the sign and is
// masked off. The leading one bit is not stored and is put back here, so zero must be sorted out
// first. For 1.0 the exponent byte is 129, giving 2^39 with exponent -39.
Real6Parts PartsOf(const Real6& value) {
    uint64_t fraction = 0;
    for (int i = 5; i >= 1; --i) fraction = fraction << 8 | value.Bytes[i];
    fraction &= (uint64_t{1} << FractionBits) - 1;
    return {(value.Bytes[5] & 0x80) != 0, (uint64_t{1} << FractionBits) | fraction,
            value.Bytes[0] - Real6Bias - FractionBits};
}

// The Real6 nearest to a positive double, as significand and exponent;
// false when the double lies exactly halfway between two Real6 values,
// where rounding the double again might not round the decimal it stands for.
bool NearestReal6(double magnitude, uint64_t& significand, int& exponent) {
    int binaryExponent = 0;
    const double mantissa = std::frexp(magnitude, &binaryExponent);  // [0.5, 1)
    const double scaled = std::ldexp(mantissa, SignificandBits);
    const double whole = std::floor(scaled);
    if (scaled - whole == 0.5) return false;
    significand = static_cast<uint64_t>(std::nearbyint(scaled));
    exponent = binaryExponent - SignificandBits;
    // Rounding up can reach 2^40, one bit too many; halving it and raising the exponent keeps the
    // value.
    if (significand == uint64_t{1} << SignificandBits) {
        significand >>= 1;
        ++exponent;
    }
    return true;
}

// The shortest text of the inspector, read into coefficient and scale; its
// trailing zeros lower the scale, so that a 21-digit whole number fits.
ExactDecimal ParseShortestText(const std::string& text) {
    ExactDecimal result{};
    const bool negative = !text.empty() && text[0] == '-';
    std::string digits;
    int32_t scale = 0;
    std::size_t i = negative ? 1 : 0;
    bool afterPoint = false;
    for (; i < text.size() && text[i] != 'E'; ++i) {
        if (text[i] == '.') {
            afterPoint = true;
        } else {
            digits += text[i];
            if (afterPoint) ++scale;
        }
    }
    if (i < text.size()) {
        int exponent = 0;
        std::from_chars(text.data() + i + 1, text.data() + text.size(), exponent);
        // "1.25E-3" gives digits 125 and scale 2, and the exponent makes the scale 5: 125 / 10^5 =
        // 0.00125.
        scale -= exponent;
    }
    // "1500" becomes 15 with scale -2. The size test keeps the single digit of a zero.
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
        --scale;
    }
    for (char digit : digits) result.Coefficient = result.Coefficient * 10 + (digit - '0');
    result.Scale = scale;
    if (negative) result.Coefficient = -result.Coefficient;
    return result;
}

// Trailing zeros beyond the second decimal dropped.
ExactDecimal Normalised(ExactDecimal value) {
    while (value.Scale > 2 && value.Coefficient % 10 == 0) {
        value.Coefficient /= 10;
        --value.Scale;
    }
    return value;
}

// Only raises the scale: 15 at scale -2 becomes 150000 at scale 2. On false the coefficient is not
// usable.
bool Rescale(const ExactDecimal& value, int32_t scale, int64_t& coefficient) {
    coefficient = value.Coefficient;
    for (int32_t s = value.Scale; s < scale; ++s) {
        if (__builtin_mul_overflow(coefficient, int64_t{10}, &coefficient)) return false;
    }
    return true;
}

bool Combine(const ExactDecimal& a, const ExactDecimal& b, bool subtract, ExactDecimal& result) {
    // The finer scale loses no digits: 1.50 + 0.125 is 1500 + 125 = 1625 at scale 3. On overflow
    // result is left as it was.
    const int32_t scale = std::max(a.Scale, b.Scale);
    int64_t x = 0, y = 0, sum = 0;
    if (!Rescale(a, scale, x) || !Rescale(b, scale, y)) return false;
    if (subtract ? __builtin_sub_overflow(x, y, &sum) : __builtin_add_overflow(x, y, &sum))
        return false;
    result = Normalised({sum, scale});
    return true;
}

}  // namespace

ExactDecimal DecimalOfReal6(const Real6& value) {
    if (Real6IsZero(value)) return {0, 2};
    const Real6Parts parts = PartsOf(value);
    const double magnitude = std::ldexp(static_cast<double>(parts.Significand), parts.Exponent);
    if (magnitude < CentsLimit) {
        // Tries the nearest whole cents and accepts them only if they round to the very same
        // Real6. The Real6 nearest to 12.34 gives 1234 and passes; 0.125 gives 12 cents, which is
        // another Real6, and falls through to the shortest text, 125 at scale 3.
        const double cents = std::nearbyint(magnitude * 100.0);
        uint64_t significand = 0;
        int exponent = 0;
        if (cents > 0 && NearestReal6(cents / 100.0, significand, exponent) &&
            significand == parts.Significand && exponent == parts.Exponent) {
            const auto whole = static_cast<int64_t>(cents);
            return {parts.Negative ? -whole : whole, 2};
        }
    }
    return DecimalOfShortestText(value);
}

ExactDecimal DecimalOfShortestText(const Real6& value) {
    if (Real6IsZero(value)) return {0, 2};
    ExactDecimal result = ParseShortestText(text::Real6Text(value));
    // Two decimals wherever the shortest text has fewer.
    int64_t coefficient = 0;
    // When the coefficient would overflow at scale 2, the smaller scale stays, and
    // AppendDecimalText supplies the zeros.
    if (result.Scale < 2 && Rescale(result, 2, coefficient)) result = {coefficient, 2};
    return result;
}

bool AddDecimals(const ExactDecimal& a, const ExactDecimal& b, ExactDecimal& result) {
    return Combine(a, b, false, result);
}

bool SubtractDecimals(const ExactDecimal& a, const ExactDecimal& b, ExactDecimal& result) {
    return Combine(a, b, true, result);
}

// Compares values and not their form, so 15 at scale -2 equals 150000 at scale 2.
bool SameDecimal(const ExactDecimal& a, const ExactDecimal& b) {
    ExactDecimal difference{};
    if (SubtractDecimals(a, b, difference)) return difference.Coefficient == 0;
    return false;  // too far apart to be the same
}

void AppendDecimalText(std::string& text, const ExactDecimal& value) {
    char digits[24];
    // Negated as unsigned, because the smallest int64_t has no positive counterpart.
    const uint64_t magnitude = value.Coefficient < 0
                                   ? uint64_t{0} - static_cast<uint64_t>(value.Coefficient)
                                   : static_cast<uint64_t>(value.Coefficient);
    const auto count =
        static_cast<int>(std::to_chars(digits, digits + sizeof digits, magnitude).ptr - digits);
    if (value.Coefficient < 0) text += '-';
    // A scale of zero or less is a whole number: 15 at scale -2 is written "1500.00". Zero gets no
    // extra zeros, only "0.00".
    if (value.Scale <= 0) {
        text.append(digits, static_cast<std::size_t>(count));
        if (magnitude != 0) text.append(static_cast<std::size_t>(-value.Scale), '0');
        text += ".00";
        return;
    }
    // The digits before the point: 1234 at scale 2 has 2, giving "12.34"; 5 at scale 3 has -2,
    // giving "0.", two zeros and "5".
    const int wholeDigits = count - value.Scale;
    if (wholeDigits <= 0) {
        text += "0.";
        text.append(static_cast<std::size_t>(-wholeDigits), '0');
        text.append(digits, static_cast<std::size_t>(count));
    } else {
        text.append(digits, static_cast<std::size_t>(wholeDigits));
        text += '.';
        text.append(digits + wholeDigits, static_cast<std::size_t>(value.Scale));
    }
    // Keeps at least two decimals: 15 at scale 1 is "1.50".
    if (value.Scale == 1) text += '0';
}

std::string DecimalText(const ExactDecimal& value) {
    std::string text;
    AppendDecimalText(text, value);
    return text;
}

}  // namespace tb::exports
