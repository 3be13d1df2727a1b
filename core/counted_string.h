// A text of at most N characters stored as the records hold it: one length
// byte, then N character bytes of which only the first Length count.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace tb {

template <std::size_t N>
struct CountedString {
    static_assert(N >= 1 && N <= 255, "the length must fit its byte");
    static constexpr std::size_t Capacity = N;

    uint8_t Length{};
    std::array<char, N> Chars{};

    // A length byte above the capacity (read from a damaged file) counts as
    // the whole field, so that nothing reads past it.
    std::string_view View() const { return {Chars.data(), Size()}; }
    std::size_t Size() const { return std::min<std::size_t>(Length, N); }

    // A longer text keeps its first N characters. The bytes past the new
    // length keep what they held, as a copy into a record does.
    void Assign(std::string_view text) {
        const std::size_t count = std::min(text.size(), N);
        std::copy_n(text.begin(), count, Chars.begin());
        Length = static_cast<uint8_t>(count);
    }

    // other's text with every byte past it 0, as Assign gives it on a field
    // of zeros; without the call a copy of a variable length makes.
    void AssignZeroPadded(const CountedString& other) {
        const std::size_t size = other.Size();
        // N bytes of all ones, then N zeros: from N - size on, a mask that
        // keeps the first size characters.
        static constexpr auto Masks = [] {
            std::array<uint8_t, 2 * N> masks{};
            for (std::size_t i = 0; i < N; ++i) masks[i] = 0xFF;
            return masks;
        }();
        const uint8_t* mask = Masks.data() + (N - size);
        for (std::size_t i = 0; i < N; ++i) {
            Chars[i] = static_cast<char>(static_cast<uint8_t>(other.Chars[i]) & mask[i]);
        }
        Length = static_cast<uint8_t>(size);
    }

    void Append(std::string_view text) {
        const std::size_t length = Size();
        const std::size_t count = std::min(text.size(), N - length);
        std::copy_n(text.begin(), count, Chars.begin() + length);
        Length = static_cast<uint8_t>(length + count);
    }

    // Only the length changes: the characters up to it are whatever the
    // buffer holds.
    void SetLength(std::size_t length) { Length = static_cast<uint8_t>(std::min(length, N)); }
    bool operator==(const CountedString&) const = default;
};

static_assert(sizeof(CountedString<1>) == 2);
static_assert(sizeof(CountedString<95>) == 96);
static_assert(sizeof(CountedString<255>) == 256);
static_assert(std::is_trivially_copyable_v<CountedString<35>>);

}  // namespace tb
