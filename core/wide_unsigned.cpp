/*
 * Does long arithmetic in place on an array of 32-bit limbs, with 64-bit intermediates passing a
 * carry, borrow or remainder from one limb to the next. Multiplying and subtracting run upward
 * from limb 0; dividing and comparing run down from the top limb. Whatever passes the top limb is
 * dropped.
 */
#include "core/wide_unsigned.h"

#include <bit>

namespace tb {

WideUnsigned WideUnsigned::FromU64(uint64_t value) {
    WideUnsigned result;
    result.Limbs[0] = static_cast<uint32_t>(value);
    result.Limbs[1] = static_cast<uint32_t>(value >> 32);
    return result;
}

bool WideUnsigned::IsZero() const {
    for (uint32_t limb : Limbs) {
        if (limb != 0) return false;
    }
    return true;
}

int WideUnsigned::BitLength() const {
    for (int i = LimbCount - 1; i >= 0; --i) {
        if (Limbs[i] != 0) return i * 32 + static_cast<int>(std::bit_width(Limbs[i]));
    }
    return 0;
}

void WideUnsigned::MultiplyAdd(uint32_t factor, uint32_t addend) {
    uint64_t carry = addend;
    for (uint32_t& limb : Limbs) {
        // Cannot overflow: the carry is below 2^32, and (2^32 - 1)^2 + (2^32 - 1) = 2^64 - 2^32.
        carry += static_cast<uint64_t>(limb) * factor;
        limb = static_cast<uint32_t>(carry);
        carry >>= 32;
    }
}

uint32_t WideUnsigned::DivideSmall(uint32_t divisor) {
    uint64_t remainder = 0;
    for (int i = LimbCount - 1; i >= 0; --i) {
        // The remainder is below the divisor, so current / divisor fits in one limb. The divisor
        // must not be 0.
        const uint64_t current = remainder << 32 | Limbs[i];
        Limbs[i] = static_cast<uint32_t>(current / divisor);
        remainder = current % divisor;
    }
    return static_cast<uint32_t>(remainder);
}

void WideUnsigned::ShiftLeft(int bits) {
    const int limbShift = bits / 32;
    const int bitShift = bits % 32;
    // Runs from the top because each limb is built from limbs at or below it, which must still
    // hold their old values. ShiftRight runs upward for the same reason.
    for (int i = LimbCount - 1; i >= 0; --i) {
        const int from = i - limbShift;
        uint32_t value = 0;
        if (from >= 0) {
            value = Limbs[from] << bitShift;
            // The test of bitShift matters: shifting a 32-bit value by 32 is undefined. For 33
            // bits, limbShift and bitShift are both 1, so limb 2 takes limb 1 << 1 and the top bit
            // of limb 0.
            if (bitShift != 0 && from > 0) value |= Limbs[from - 1] >> (32 - bitShift);
        }
        Limbs[i] = value;
    }
}

void WideUnsigned::ShiftRight(int bits) {
    const int limbShift = bits / 32;
    const int bitShift = bits % 32;
    for (int i = 0; i < LimbCount; ++i) {
        const int from = i + limbShift;
        uint32_t value = 0;
        if (from < LimbCount) {
            value = Limbs[from] >> bitShift;
            if (bitShift != 0 && from + 1 < LimbCount) value |= Limbs[from + 1] << (32 - bitShift);
        }
        Limbs[i] = value;
    }
}

void WideUnsigned::Subtract(const WideUnsigned& other) {
    uint32_t borrow = 0;
    for (int i = 0; i < LimbCount; ++i) {
        // Held in 64 bits because 0xFFFFFFFF plus a borrow is 2^32, which must still compare as
        // greater than the limb.
        const uint64_t subtrahend = static_cast<uint64_t>(other.Limbs[i]) + borrow;
        borrow = Limbs[i] < subtrahend ? 1 : 0;
        Limbs[i] = static_cast<uint32_t>(Limbs[i] - subtrahend);
    }
}

int Compare(const WideUnsigned& a, const WideUnsigned& b) {
    for (int i = WideUnsigned::LimbCount - 1; i >= 0; --i) {
        if (a.Limbs[i] != b.Limbs[i]) return a.Limbs[i] < b.Limbs[i] ? -1 : 1;
    }
    return 0;
}

}  // namespace tb
