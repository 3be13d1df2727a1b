// The quick conversion of the common old amount: at most twelve digits,
// all in bytes 4 to 9 (bytes 1 to 3 zero, as the earlier versions write
// every amount of fewer than seven digit pairs), no half-byte above 9, and
// an exponent of 58 to 74 (for amounts so written, from 10^-6 to below
// 10^11), so that the digits over a power of ten from 10^1 to 10^17 give
// the value. OldAmountToReal6
// tries it first, in line; the step-by-step conversion
// (convert/old_amount_plain.h) is what it must give, and its tests compare
// the two.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "convert/double_quotient.h"
#include "core/real6.h"
#include "layouts/old_amount_layout.h"

namespace tb {

// False, with result unchanged, for any other amount and for the rare
// quotient that lies halfway between two Real6 values in double precision.
inline bool ShortOldAmountToReal6(const OldAmount& amount, Real6& result) {
    if constexpr (std::endian::native != std::endian::little) return false;
    constexpr uint8_t SignBit = 0x80;
    constexpr uint8_t ExponentMask = 0x7F;
    // The twelve digits of bytes 4 to 9 read as an integer D are worth
    // D * 10^(E - 75).
    constexpr int ScaleOfBytes4To9 = 75;
    // Half-bytes 1 to 12 of a 48-bit word: the carries out of half-bytes 0
    // to 11.
    constexpr uint64_t CarryBits = 0x0001'1111'1111'1110;
    constexpr uint64_t Sixes = 0x0000'6666'6666'6666;
    constexpr uint64_t Bytes1To3 = 0xFF'FFFF;  // of a word read from byte 1

    uint64_t lower = 0;  // bytes 1 to 8
    std::memcpy(&lower, amount.Bytes.data() + 1, sizeof lower);
    if ((lower & Bytes1To3) != 0) return false;
    uint64_t upper = 0;  // bytes 2 to 9
    std::memcpy(&upper, amount.Bytes.data() + 2, sizeof upper);
    // The twelve digits in order, the most significant half-byte on top.
    const uint64_t bcd = upper >> 16;
    // Adding 6 to every half-byte carries out of one only where one is
    // above 9 (a carry from below needs one above 9 below).
    if ((((bcd + Sixes) ^ bcd ^ Sixes) & CarryBits) != 0) return false;
    const int power = ScaleOfBytes4To9 - (amount.Bytes[0] & ExponentMask);
    if (power < 1 || power > LargestExactPower) return false;
    // Two digits a byte, then four, eight and twelve: each step takes the
    // upper half of each lane times (radix - 10^k) off.
    uint64_t digits = bcd - 6 * ((bcd >> 4) & 0x0F0F'0F0F'0F0F'0F0FULL);
    digits -= 156 * ((digits >> 8) & 0x00FF'00FF'00FF'00FFULL);
    digits -= 55536 * ((digits >> 16) & 0x0000'FFFF'0000'FFFFULL);
    digits -= 4194967296ULL * (digits >> 32);
    if (digits == 0) return false;
    return DivideInDouble(digits, power, (amount.Bytes[0] & SignBit) != 0, result);
}

}  // namespace tb
