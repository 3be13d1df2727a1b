// Any ten bytes convert without a fault; the result is a proper Real6: a
// zero is six zero bytes, nothing exceeds Real6Max, and the sign follows
// the old sign bit. It is also, bit for bit, what the conversion's steps
// give one by one: cleaned digits, r = r * 100 + pair in Real6 arithmetic,
// then the scale with Real6Divide.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "convert/old_amount.h"
#include "convert/old_amount_plain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < tb::OldAmountSize) return 0;
    tb::OldAmount amount{};
    std::memcpy(amount.Bytes.data(), data, tb::OldAmountSize);
    tb::Real6 value = tb::OldAmountToReal6(amount);
    if (!(value == tb::OldAmountToReal6StepByStep(amount))) std::abort();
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
