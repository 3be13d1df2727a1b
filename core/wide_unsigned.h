// A fixed-size unsigned integer of 1024 bits for the exact decimal
// conversions of Real6: wide enough for any Real6 times 10^255 and for a
// decimal text of a few hundred digits. Operations that would pass the top
// bit are not guarded; callers keep within the width.
#pragma once

#include <array>
#include <cstdint>

namespace tb {

struct WideUnsigned {
    static constexpr int LimbCount = 32;
    static constexpr int Bits = LimbCount * 32;

    std::array<uint32_t, LimbCount> Limbs{};  // least significant first

    static WideUnsigned FromU64(uint64_t value);

    bool IsZero() const;
    int BitLength() const;  // 0 for zero

    // this = this * factor + addend
    void MultiplyAdd(uint32_t factor, uint32_t addend);
    // this = this / divisor; returns the remainder
    uint32_t DivideSmall(uint32_t divisor);
    void ShiftLeft(int bits);
    void ShiftRight(int bits);
    void Subtract(const WideUnsigned& other);  // other must not exceed this
};

int Compare(const WideUnsigned& a, const WideUnsigned& b);  // -1, 0, 1

}  // namespace tb
