// The shortest text of a Real6 that lies within half a unit of its last
// place of a whole number of cents N, between 2^-8 and 2^32: the text of N
// / 100 itself. Any text with fewer significant digits is a multiple of ten
// times N / 100's last digit place, so at least 0.01 from N / 100 and more
// than half a unit of the last place (at most 2^-9 here) from the value:
// it does not read back. N / 100 does, and it is the value rounded to its
// own number of digits, so it is the text the other two ways find. A value
// exactly on the bound is left to them, as it needs the exact reading.
#include <charconv>
#include <cstdint>
#include <string>

#include "text/real6_text.h"

namespace tb::text {

namespace {

constexpr int Real6Bias = 129;
constexpr int FractionBits = 39;
// The value is m / 2^Shift; these shifts keep it between 2^-8 and 2^32 and
// m * 100 within 64 bits.
constexpr int LeastShift = 8;
constexpr int MostShift = 47;

}  // namespace

bool AppendReal6TextOfCents(std::string& text, const Real6& value) {
    const int shift = Real6Bias + FractionBits - value.Bytes[0];
    if (shift < LeastShift || shift > MostShift) return false;
    uint64_t m = 0;
    for (int i = 5; i >= 1; --i) m = m << 8 | value.Bytes[i];
    m = (m & ((uint64_t{1} << FractionBits) - 1)) | uint64_t{1} << FractionBits;
    const uint64_t hundredfold = m * 100;
    const uint64_t cents = (hundredfold + (uint64_t{1} << (shift - 1))) >> shift;
    if (cents == 0) return false;
    // The distance from the value in units of 1 / (100 2^shift), against
    // half a unit of m's last place, 50 of them; below the lowest
    // significand the values below lie twice as close.
    const uint64_t placed = cents << shift;
    const uint64_t distance = placed > hundredfold ? placed - hundredfold : hundredfold - placed;
    const bool halved = m == uint64_t{1} << FractionBits && placed < hundredfold;
    if (distance * (halved ? 4 : 2) >= 100) return false;

    char digits[24];
    char* end = digits;
    if ((value.Bytes[5] & 0x80) != 0) *end++ = '-';
    end = std::to_chars(end, digits + sizeof digits, cents / 100).ptr;
    const auto fraction = static_cast<unsigned>(cents % 100);
    if (fraction != 0) {
        *end++ = '.';
        *end++ = static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0) *end++ = static_cast<char>('0' + fraction % 10);
    }
    text.append(digits, end);
    return true;
}

}  // namespace tb::text
