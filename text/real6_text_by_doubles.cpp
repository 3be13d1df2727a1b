#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "text/decimal_text.h"
#include "text/real6_text.h"

namespace tb::text {

namespace {

constexpr int Real6Bias = 129;
constexpr int FractionBits = 39;

// A Real6 has a 40-bit significand and a small exponent range, so a double
// holds its value exactly.
double Real6ToDouble(const Real6& value) {
    if (value.Bytes[0] == 0) return 0.0;
    uint64_t fraction = 0;
    for (int i = 5; i >= 1; --i) fraction = fraction << 8 | value.Bytes[i];
    fraction &= (uint64_t{1} << FractionBits) - 1;
    const double magnitude =
        std::ldexp(static_cast<double>((uint64_t{1} << FractionBits) | fraction),
                   value.Bytes[0] - Real6Bias - FractionBits);
    return (value.Bytes[5] & 0x80) != 0 ? -magnitude : magnitude;
}

// The magnitude of a value rounded to a number of significant digits, in
// scientific notation ("1.2345e+03").
struct Rounded {
    char Digits[24];
    std::size_t Count = 0;
    int Exponent = 0;  // of the first digit

    Rounded(double magnitude, int precision) {
        char text[40];
        const char* end = std::to_chars(text, text + sizeof text, magnitude,
                                        std::chars_format::scientific, precision - 1)
                              .ptr;
        const char* c = text;
        for (; c < end && *c != 'e'; ++c) {
            if (*c != '.') Digits[Count++] = *c;
        }
        if (c < end && *++c == '+') ++c;
        std::from_chars(c, end, Exponent);
    }

    // The value in double arithmetic: within a few units of the double's
    // last place of the decimal's own value.
    double Value() const {
        static constexpr double ExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        uint64_t digits = 0;
        for (std::size_t i = 0; i < Count; ++i)
            digits = digits * 10 + static_cast<uint64_t>(Digits[i] - '0');
        const int scale = Exponent - static_cast<int>(Count) + 1;
        const int size = static_cast<int>(std::size(ExactPowers));
        const double value = static_cast<double>(digits);
        if (scale >= 0)
            return scale < size ? value * ExactPowers[scale] : value * std::pow(10.0, scale);
        return -scale < size ? value / ExactPowers[-scale] : value * std::pow(10.0, scale);
    }

    // As decimal text, with the sign, appended to text.
    void AppendDecimalTo(std::string& text, bool negative) const {
        AppendDecimal(text, negative, std::string_view(Digits, Count), Exponent);
    }
};

}  // namespace

void AppendReal6TextByDoubles(std::string& text, const Real6& value) {
    if (Real6IsZero(value)) {
        text += '0';
        return;
    }
    const double exact = Real6ToDouble(value);
    // A decimal reads back to value when it lies within half a unit of the
    // last place of value's 40-bit significand; below the lowest
    // significand of an exponent, where the values below lie twice as
    // close, within half of that. The double of a candidate is within far
    // less than that of the candidate itself, so only candidates near the
    // bound need the exact reading.
    const double halfUnit = std::ldexp(1.0, value.Bytes[0] - Real6Bias - FractionBits - 1);
    const bool lowestSignificand = value.Bytes[1] == 0 && value.Bytes[2] == 0 &&
                                   value.Bytes[3] == 0 && value.Bytes[4] == 0 &&
                                   (value.Bytes[5] & 0x7F) == 0;
    const bool negative = exact < 0;
    const double magnitude = std::fabs(exact);
    for (int precision = 1; precision < MostDigits; ++precision) {
        const Rounded rounded(magnitude, precision);
        const double candidateValue = rounded.Value();
        const double bound =
            lowestSignificand && candidateValue < magnitude ? halfUnit / 2 : halfUnit;
        const double margin = std::ldexp(bound, -8);
        const double distance = std::fabs(candidateValue - magnitude);
        if (distance > bound + margin) continue;
        if (distance < bound - margin) {
            rounded.AppendDecimalTo(text, negative);
            return;
        }
        std::string candidate;
        rounded.AppendDecimalTo(candidate, negative);
        Real6 back{};
        if (Real6FromDecimal(candidate, back) == Real6Status::Ok && back == value) {
            text += candidate;
            return;
        }
    }
    Rounded(magnitude, MostDigits).AppendDecimalTo(text, negative);
}

}  // namespace tb::text
