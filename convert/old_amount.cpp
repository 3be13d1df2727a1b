#include "convert/old_amount.h"

#include <algorithm>
#include <array>
#include <cstddef>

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
constexpr int TenToThe32 = 5;
// Integers below 2^40 fit the 40-bit significand exactly.
constexpr uint64_t ExactIntegerLimit = uint64_t{1} << 40;

uint8_t CleanHalfByte(int value) {
    return static_cast<uint8_t>(value > 9 ? 0 : value);
}

// The digits of byte 1 to 9 with every half-byte above 9 read as 0; all
// zero when byte 0 is 0.
std::array<uint8_t, OldAmountSize> CleanDigits(const OldAmount& amount) {
    std::array<uint8_t, OldAmountSize> bytes{};
    bytes[0] = amount.Bytes[0];
    if (bytes[0] == 0) return bytes;
    for (int j = FirstDigitByte; j <= LastDigitByte; ++j) {
        const uint8_t byte = amount.Bytes[j];
        bytes[j] = static_cast<uint8_t>(CleanHalfByte(byte >> 4) << 4 | CleanHalfByte(byte & 0x0F));
    }
    return bytes;
}

// The magnitude before the sign: the digit pairs from byte 9 down to the
// lowest non-zero byte, read as an integer, then scaled.
Real6 Magnitude(const std::array<uint8_t, OldAmountSize>& bytes) {
    const int exponent = bytes[0] & ExponentMask;
    if (exponent > LargestExponent) return Real6Max;

    int first = FirstDigitByte;
    while (first <= LastDigitByte && bytes[first] == 0) ++first;
    if (first > LastDigitByte) return Real6Zero;

    // The digit pairs from byte 9 down, r = r * 100 + pair. The value only
    // grows, so while it stays below 2^40 every step is exact and the exact
    // integer is the step-by-step result; only longer digit strings take
    // the rounded steps. No step can overflow: the digits stay below 10^18
    // and the scaled value below 10^(E - 63), at most 10^38.
    uint64_t digits = 0;
    for (int j = LastDigitByte; j >= first; --j) {
        digits = digits * 100 + static_cast<uint64_t>(10 * (bytes[j] >> 4) + (bytes[j] & 0x0F));
    }
    Real6 result = Real6Zero;
    if (digits < ExactIntegerLimit) {
        result = Real6FromInt64(static_cast<int64_t>(digits));
    } else {
        const Real6 hundred = PowerTable[1];
        for (int j = LastDigitByte; j >= first; --j) {
            const int pair = 10 * (bytes[j] >> 4) + (bytes[j] & 0x0F);
            Real6Multiply(result, hundred, result);
            Real6Add(result, Real6FromInt(pair), result);
        }
    }

    int scale = exponent - 83 + 2 * first;
    if (scale >= 0) {
        Real6Multiply(result, PowerOfTen(static_cast<uint16_t>(scale)), result);
        return result;
    }
    if (scale < -32) {
        Real6Divide(result, PowerTable[TenToThe32], result);
        scale += 32;
    }
    if (scale < SmallestScaleAfterFirstDivision) return Real6Zero;
    // A quotient below the smallest Real6 comes back as zero.
    Real6Divide(result, PowerOfTen(static_cast<uint16_t>(-scale)), result);
    return result;
}

}  // namespace

Real6 OldAmountToReal6(const OldAmount& amount) {
    const std::array<uint8_t, OldAmountSize> bytes = CleanDigits(amount);
    const Real6 magnitude = Magnitude(bytes);
    return (bytes[0] & SignBit) != 0 ? Real6Negate(magnitude) : magnitude;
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
