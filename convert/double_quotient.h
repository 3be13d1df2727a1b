// An integer over a power of ten rounded to the nearest Real6 by way of one
// multiplication or division in double precision, for the old amount's
// quick conversions.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/real6.h"

namespace tb {

// 10^0 to 10^17 as doubles, each exact; 10^17 is also the largest power
// the power table gives exactly as a Real6.
inline constexpr int LargestExactPower = 17;
inline constexpr std::array<double, LargestExactPower + 1> ExactPowers = {
    1e0, 1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
    1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};

// 10^-power rounded to the nearest double.
inline constexpr std::array<double, LargestExactPower + 1> PowerReciprocals = [] {
    std::array<double, LargestExactPower + 1> reciprocals{};
    for (std::size_t i = 0; i < reciprocals.size(); ++i) reciprocals[i] = 1 / ExactPowers[i];
    return reciprocals;
}();

// digits / 10^power (power 1 to 17, digits 1 to 2^40 - 1) rounded to the
// nearest Real6, as the one Real6 division of the exact operands gives it:
// the double quotient is the exact quotient rounded to 53 bits, and
// rounding it again to 40 bits gives the same result unless it lies
// exactly halfway between two Real6 values; that case is left to the
// caller (false). The product with the reciprocal, a few times quicker,
// lies within 3 units of the 53rd bit of the exact quotient (two roundings
// of 2^-53 each); where it lies farther than that from a halfway point, the
// exact quotient rounds as it does, and only closer to one is the division
// done.
inline bool DivideInDouble(uint64_t digits, int power, bool negative, Real6& result) {
    constexpr int DoubleFractionBits = 52;
    constexpr int Real6FractionBits = 39;
    constexpr int DroppedBits = DoubleFractionBits - Real6FractionBits;
    constexpr uint64_t Half = uint64_t{1} << (DroppedBits - 1);
    constexpr int DoubleBias = 1023;
    constexpr int Real6Bias = 129;
    constexpr uint64_t SignBit = uint64_t{0x80} << 40;
    constexpr uint64_t DroppedMask = (uint64_t{1} << DroppedBits) - 1;
    constexpr uint64_t Margin = 4;  // in units of the 53rd bit, above the 3 of the error
    // Below 2^40, the digits convert from a signed integer in one step.
    const auto numerator = static_cast<double>(static_cast<int64_t>(digits));
    const auto index = static_cast<std::size_t>(power);
    auto bits = std::bit_cast<uint64_t>(numerator * PowerReciprocals[index]);
    // Unsigned, so that dropped bits below Half - Margin count as far away.
    if ((bits & DroppedMask) - (Half - Margin) <= 2 * Margin) [[unlikely]] {
        bits = std::bit_cast<uint64_t>(numerator / ExactPowers[index]);
        if ((bits & DroppedMask) == Half) return false;
    }
    // Adding half of the last kept bit rounds up what lies above the half;
    // a carry out of the fraction steps the exponent, as it should.
    const uint64_t rounded = (bits + Half) >> DroppedBits;
    const uint64_t fraction = rounded & ((uint64_t{1} << Real6FractionBits) - 1);
    const uint64_t exponent = (rounded >> Real6FractionBits) - DoubleBias + Real6Bias;
    // The six bytes built in one word and stored at once: stores of single
    // bytes read back as a word stall the processor.
    const uint64_t packed = exponent | fraction << 8 | (negative ? SignBit : 0);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(result.Bytes.data(), &packed, result.Bytes.size());
    } else {
        for (std::size_t i = 0; i < result.Bytes.size(); ++i) {
            result.Bytes[i] = static_cast<uint8_t>(packed >> (8 * i));
        }
    }
    return true;
}

}  // namespace tb
