// Little-endian integer fields for record layouts: the bytes of a struct built
// from them are the file's bytes on any host.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace tb {

// Made of single bytes, it has alignment 1, so a record struct gets no padding around its fields.
template <typename T>
struct LittleEndian {
    static_assert(std::is_integral_v<T>);
    using Unsigned = std::make_unsigned_t<T>;

    std::array<uint8_t, sizeof(T)> Bytes{};

    constexpr T Get() const {
        Unsigned value = 0;
        // Goes from the highest byte down, shifting earlier ones up: C5 07 gives 0x07, then
        // 0x07C5, which is 1989.
        for (std::size_t i = sizeof(T); i-- > 0;) {
            value = static_cast<Unsigned>(value << 8 | Bytes[i]);
        }
        return static_cast<T>(value);
    }

    constexpr void Set(T value) {
        // Unsigned, so that the right shifts bring in zeros; -2 in 16 bits becomes 0xFFFE and is
        // stored as FE FF.
        auto bits = static_cast<Unsigned>(value);
        for (uint8_t& byte : Bytes) {
            byte = static_cast<uint8_t>(bits & 0xFF);
            bits = static_cast<Unsigned>(bits >> 8);
        }
    }

    // The implicit conversion and the assignment let records use a field like a plain integer.
    constexpr operator T() const { return Get(); }
    constexpr LittleEndian& operator=(T value) {
        Set(value);
        return *this;
    }
};

using LeU16 = LittleEndian<uint16_t>;
using LeI16 = LittleEndian<int16_t>;
using LeU32 = LittleEndian<uint32_t>;
using LeI32 = LittleEndian<int32_t>;

// Record sizes and offsets rest on these sizes and on alignment 1.
static_assert(sizeof(LeU16) == 2 && alignof(LeU16) == 1);
static_assert(sizeof(LeI16) == 2 && alignof(LeI16) == 1);
static_assert(sizeof(LeU32) == 4 && alignof(LeU32) == 1);
static_assert(sizeof(LeI32) == 4 && alignof(LeI32) == 1);
static_assert(std::is_trivially_copyable_v<LeU32>);

}  // namespace tb
