/*
 * Splits byte 0 into sign and exponent, folds the digit pairs into one Real6, scales it and
 * applies the sign last.
 */
#include "convert/old_amount_plain.h"

namespace tb {

Real6 OldAmountToReal6StepByStep(const OldAmount& amount) {
    if (amount.Bytes[0] == 0) return Real6Zero;
    int pairs[10] = {};
    for (int j = 1; j <= 9; ++j) {
        const int high = amount.Bytes[j] >> 4;
        const int low = amount.Bytes[j] & 0x0F;
        pairs[j] = 10 * (high > 9 ? 0 : high) + (low > 9 ? 0 : low);
    }
    const int exponent = amount.Bytes[0] & 0x7F;
    Real6 r = Real6Zero;
    // Tested before the digits, so exponent 102 gives Real6Max even when every digit is 0.
    if (exponent > 101) {
        r = Real6Max;
    } else {
        int first = 1;
        while (first <= 9 && pairs[first] == 0) ++first;
        if (first > 9) return Real6Zero;
        for (int j = 9; j >= first; --j) {
            Real6Multiply(r, Real6FromInt(100), r);
            Real6Add(r, Real6FromInt(pairs[j]), r);
        }
        // For 25.5, exponent 65 and first 8 give r = 2550 and scale 65 - 83 + 16 = -2.
        int scale = exponent - 83 + 2 * first;
        if (scale >= 0) {
            Real6Multiply(r, PowerOfTen(static_cast<uint16_t>(scale)), r);
        } else {
            if (scale < -32) {
                Real6Divide(r, PowerOfTen(32), r);
                scale += 32;
            }
            // PowerOfTen stops at Real6Max from 39 on, so a scale like -49, left from -81, has no
            // divisor.
            if (scale < -38) return Real6Zero;
            Real6Divide(r, PowerOfTen(static_cast<uint16_t>(-scale)), r);
        }
    }
    return (amount.Bytes[0] & 0x80) != 0 ? Real6Negate(r) : r;
}

}  // namespace tb
