// Any ten bytes convert without a fault; the result is a proper Real6: a
// zero is six zero bytes, nothing exceeds Real6Max, and the sign follows
// the old sign bit. It is also, bit for bit, what the conversion's steps
// give one by one: cleaned digits, r = r * 100 + pair in Real6 arithmetic,
// then the scale with Real6Divide.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "convert/old_amount.h"

namespace {

tb::Real6 StepByStep(const tb::OldAmount& amount) {
    if (amount.Bytes[0] == 0) return tb::Real6Zero;
    int pairs[10] = {};
    for (int j = 1; j <= 9; ++j) {
        const int high = amount.Bytes[j] >> 4;
        const int low = amount.Bytes[j] & 0x0F;
        pairs[j] = 10 * (high > 9 ? 0 : high) + (low > 9 ? 0 : low);
    }
    const int exponent = amount.Bytes[0] & 0x7F;
    tb::Real6 r = tb::Real6Zero;
    if (exponent > 101) {
        r = tb::Real6Max;
    } else {
        int first = 1;
        while (first <= 9 && pairs[first] == 0) ++first;
        if (first > 9) return tb::Real6Zero;
        for (int j = 9; j >= first; --j) {
            tb::Real6Multiply(r, tb::Real6FromInt(100), r);
            tb::Real6Add(r, tb::Real6FromInt(pairs[j]), r);
        }
        int scale = exponent - 83 + 2 * first;
        if (scale >= 0) {
            tb::Real6Multiply(r, tb::PowerOfTen(static_cast<uint16_t>(scale)), r);
        } else {
            if (scale < -32) {
                tb::Real6Divide(r, tb::PowerOfTen(32), r);
                scale += 32;
            }
            if (scale < -38) return tb::Real6Zero;
            tb::Real6Divide(r, tb::PowerOfTen(static_cast<uint16_t>(-scale)), r);
        }
    }
    return (amount.Bytes[0] & 0x80) != 0 ? tb::Real6Negate(r) : r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < tb::OldAmountSize) return 0;
    tb::OldAmount amount{};
    std::memcpy(amount.Bytes.data(), data, tb::OldAmountSize);
    tb::Real6 value = tb::OldAmountToReal6(amount);
    if (!(value == StepByStep(amount))) std::abort();
    if (tb::Real6IsZero(value)) {
        for (uint8_t byte : value.Bytes) {
            if (byte != 0) std::abort();
        }
        return 0;
    }
    if (amount.Bytes[0] == 0) std::abort();
    bool negative = (value.Bytes[5] & 0x80) != 0;
    if (negative != ((amount.Bytes[0] & 0x80) != 0)) std::abort();
    tb::Real6 magnitude = negative ? tb::Real6Negate(value) : value;
    if (tb::Real6Compare(magnitude, tb::Real6Max) > 0) std::abort();
    return 0;
}
