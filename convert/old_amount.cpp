#include "convert/old_amount.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#include "convert/double_quotient.h"

namespace tb {

namespace {

constexpr uint8_t SignBit = 0x80;
constexpr uint8_t ExponentMask = 0x7F;
// The largest exponent whose values all stay below 1.0E38.
constexpr int LargestExponent = 101;
constexpr int FirstDigitByte = 1;
constexpr int LastDigitByte = 9;
// After the division by 10^32 a scale of 10^-39 or below leaves every value
// under the smallest Real6, and 10^39 is no Real6.
constexpr int SmallestScaleAfterFirstDivision = -38;

// 10^1, 10^2, 10^4, 10^8, 10^16 and 10^32, each the nearest Real6.
constexpr std::array<Real6, 6> PowerTable = {{
    {{0x84, 0x00, 0x00, 0x00, 0x00, 0x20}},
    {{0x87, 0x00, 0x00, 0x00, 0x00, 0x48}},
    {{0x8E, 0x00, 0x00, 0x00, 0x40, 0x1C}},
    {{0x9B, 0x00, 0x00, 0x20, 0xBC, 0x3E}},
    {{0xB6, 0x04, 0xBF, 0xC9, 0x1B, 0x0E}},
    {{0xEB, 0x2B, 0xA8, 0xAD, 0xC5, 0x1D}},
}};
// Integers below 2^40 fit the 40-bit significand exactly.
constexpr uint64_t ExactIntegerLimit = uint64_t{1} << 40;

// PowerOfTen(n) made ready to divide by, for each of the 64 patterns of
// the bits that count.
const Real6Divisor& PowerOfTenDivisor(uint16_t n) {
    static const std::array<Real6Divisor, 64> divisors = [] {
        std::array<Real6Divisor, 64> table{};
        for (uint16_t i = 0; i < table.size(); ++i) Real6PrepareDivisor(PowerOfTen(i), table[i]);
        return table;
    }();
    return divisors[n & 63];
}

// The digit pairs of bytes 1 to 9 as numbers 0 to 99, a half-byte above 9
// read as 0: bytes 1 to 8 one pair a byte, byte 1 lowest, and byte 9.
struct DigitPairs {
    uint64_t Low = 0;
    uint8_t High = 0;
};

constexpr uint64_t EveryByte(uint8_t value) {
    return 0x0101010101010101ULL * value;
}

// The half-bytes of each byte of v that are above 9 made 0.
uint64_t CleanHalfBytes(uint64_t halves) {
    const uint64_t above9 = ((halves + EveryByte(6)) & EveryByte(0x10)) >> 4;
    return halves & ~(above9 * 0x0F);
}

DigitPairs ReadDigitPairs(const OldAmount& amount) {
    uint64_t low = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&low, amount.Bytes.data() + FirstDigitByte, sizeof low);
    } else {
        for (int j = LastDigitByte - 1; j >= FirstDigitByte; --j) low = low << 8 | amount.Bytes[j];
    }
    const uint64_t high = amount.Bytes[LastDigitByte];
    const auto pairs = [](uint64_t v) {
        const uint64_t tens = (v >> 4) & EveryByte(0x0F);
        const uint64_t units = v & EveryByte(0x0F);
        // Half-bytes above 9 are rare: one test for all of them first.
        if ((((tens + EveryByte(6)) | (units + EveryByte(6))) & EveryByte(0x10)) == 0) {
            return tens * 10 + units;
        }
        return CleanHalfBytes(tens) * 10 + CleanHalfBytes(units);
    };
    return {pairs(low), static_cast<uint8_t>(pairs(high))};
}

// 100^n for n = 0 to 8.
constexpr std::array<uint64_t, 9> PowersOfHundred = {
    1,           100,           10000,           1000000,          100000000,
    10000000000, 1000000000000, 100000000000000, 10000000000000000};

// The pairs of bytes from byte first (1 to 8) up, read as an integer.
uint64_t PairsAsInteger(const DigitPairs& pairs, int first) {
    // Eight pairs become four numbers below 10^4, two below 10^8, one.
    const uint64_t t = pairs.Low >> (8 * (first - FirstDigitByte));
    const uint64_t fours = (t & 0x00FF00FF00FF00FFULL) + ((t >> 8) & 0x00FF00FF00FF00FFULL) * 100;
    const uint64_t eights =
        (fours & 0x0000FFFF0000FFFFULL) + ((fours >> 16) & 0x0000FFFF0000FFFFULL) * 10000;
    const uint64_t low = (eights & 0xFFFFFFFFULL) + (eights >> 32) * 100000000;
    return low + pairs.High * PowersOfHundred[static_cast<size_t>(LastDigitByte - first)];
}

int PairAt(const DigitPairs& pairs, int j) {
    return j == LastDigitByte ? pairs.High : static_cast<int>((pairs.Low >> (8 * (j - 1))) & 0xFF);
}

// The digits of an amount whose exponent is at most LargestExponent: the
// digit pairs from byte 9 down to the lowest non-zero byte (first), and the
// power of ten they are scaled by. False when every digit is 0.
struct DigitString {
    DigitPairs Pairs;
    int First = LastDigitByte;
    int Scale = 0;
    uint64_t Digits = 0;
};

bool GatherDigits(const OldAmount& amount, DigitString& digits) {
    digits.Pairs = ReadDigitPairs(amount);
    if (digits.Pairs.Low != 0) {
        digits.First = FirstDigitByte + std::countr_zero(digits.Pairs.Low) / 8;
        digits.Digits = PairsAsInteger(digits.Pairs, digits.First);
    } else if (digits.Pairs.High == 0) {
        return false;
    } else {
        digits.Digits = digits.Pairs.High;
    }
    digits.Scale = (amount.Bytes[0] & ExponentMask) - 83 + 2 * digits.First;
    return true;
}

// The magnitude before the sign, for any amount: the digit pairs from byte
// 9 down to the lowest non-zero byte, read as an integer, then scaled. The
// common amount gets its sign here too (withSign is set then). Kept out of
// line, so that the short way in front of it stays small.
[[gnu::noinline]] Real6 Magnitude(const OldAmount& amount, bool& withSign) {
    const int exponent = amount.Bytes[0] & ExponentMask;
    if (exponent > LargestExponent) return Real6Max;

    DigitString gathered;
    if (!GatherDigits(amount, gathered)) return Real6Zero;
    const DigitPairs& pairs = gathered.Pairs;
    const int first = gathered.First;

    // The digit pairs from byte 9 down, r = r * 100 + pair. The value only
    // grows, so while it stays below 2^40 every step is exact and the exact
    // integer is the step-by-step result; only longer digit strings take
    // the rounded steps. No step can overflow: the digits stay below 10^18
    // and the scaled value below 10^(E - 63), at most 10^38.
    const uint64_t digits = gathered.Digits;
    int scale = gathered.Scale;
    Real6 result = Real6Zero;
    if (digits < ExactIntegerLimit) {
        // The common amount: an exact integer and one division, which
        // rounds the negative value as it rounds the positive one.
        if (scale < 0 && scale >= -32) {
            const bool negative = (amount.Bytes[0] & SignBit) != 0;
            withSign = true;
            const auto integer = static_cast<int64_t>(digits);
            Real6DivideIntegerBy(negative ? -integer : integer,
                                 PowerOfTenDivisor(static_cast<uint16_t>(-scale)), result);
            return result;
        }
        result = Real6FromInt64(static_cast<int64_t>(digits));
    } else {
        const Real6 hundred = PowerTable[1];
        for (int j = LastDigitByte; j >= first; --j) {
            Real6Multiply(result, hundred, result);
            Real6Add(result, Real6FromInt(PairAt(pairs, j)), result);
        }
    }

    if (scale >= 0) {
        Real6Multiply(result, PowerOfTen(static_cast<uint16_t>(scale)), result);
        return result;
    }
    // The divisions multiply by the divisors' reciprocals, worked out once.
    if (scale < -32) {
        Real6DivideBy(result, PowerOfTenDivisor(32), result);
        scale += 32;
    }
    if (scale < SmallestScaleAfterFirstDivision) return Real6Zero;
    // A quotient below the smallest Real6 comes back as zero.
    Real6DivideBy(result, PowerOfTenDivisor(static_cast<uint16_t>(-scale)), result);
    return result;
}

}  // namespace

Real6 OldAmountToReal6Full(const OldAmount& amount) {
    // A byte 0 of 0 is zero whatever the digits hold.
    if (amount.Bytes[0] == 0) return Real6Zero;
    // The short way of an amount of a few digits that the quick conversion
    // did not take, and a small power of ten to divide by.
    if ((amount.Bytes[0] & ExponentMask) <= LargestExponent) {
        DigitString gathered;
        Real6 result;
        if (GatherDigits(amount, gathered) && gathered.Digits < ExactIntegerLimit &&
            gathered.Scale < 0 && -gathered.Scale <= LargestExactPower &&
            DivideInDouble(gathered.Digits, -gathered.Scale, (amount.Bytes[0] & SignBit) != 0,
                           result)) {
            return result;
        }
    }
    bool withSign = false;
    const Real6 magnitude = Magnitude(amount, withSign);
    return (amount.Bytes[0] & SignBit) != 0 && !withSign ? Real6Negate(magnitude) : magnitude;
}

namespace {

// PowerOfTen step by step; it depends on bits 0 to 5 of n only.
Real6 ComputePowerOfTen(uint16_t n) {
    Real6 result = Real6FromInt(1);
    for (std::size_t k = 0; n != 0; ++k, n = static_cast<uint16_t>(n >> 1)) {
        if ((n & 1) == 0 || k >= PowerTable.size()) continue;
        // Beyond the Real6 range only for bit patterns of 39 and more, which
        // the amount conversion never asks for.
        if (Real6Multiply(result, PowerTable[k], result) != Real6Status::Ok) return Real6Max;
    }
    return result;
}

}  // namespace

Real6 PowerOfTen(uint16_t n) {
    // Worked out once for each of the 64 patterns of the bits that count.
    static const std::array<Real6, 64> powers = [] {
        std::array<Real6, 64> table{};
        for (uint16_t i = 0; i < table.size(); ++i) table[i] = ComputePowerOfTen(i);
        return table;
    }();
    return powers[n & 63];
}

void ConvertOldSummaryRecord(const OldSummaryBytes& old, SummaryRecord& converted) {
    const auto amountAt = [&old](std::size_t offset) {
        OldAmount amount;
        std::copy_n(old.begin() + static_cast<std::ptrdiff_t>(offset), OldAmountSize,
                    amount.Bytes.begin());
        return OldAmountToReal6(amount);
    };
    constexpr std::size_t SecondSeriesOffset = MonthCount * OldAmountSize;
    for (std::size_t month = 0; month < MonthCount; ++month) {
        converted.FirstSeries[month] = amountAt(month * OldAmountSize);
        converted.SecondSeries[month] = amountAt(SecondSeriesOffset + month * OldAmountSize);
    }
}

}  // namespace tb
