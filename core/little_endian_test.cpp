/*
 * Checks the stored bytes of the integer fields in both directions, then those of a whole date
 * record. The bytes are copied out with memcpy, so the tests see the layout itself and not what
 * Get makes of it.
 */
#include "core/little_endian.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "core/date5.h"

namespace tb {
namespace {

// N must equal the size of Field, since both copies move N bytes.
template <typename Field, typename Value, std::size_t N>
void ExpectBytes(Value value, const std::array<uint8_t, N>& bytes) {
    Field field;
    field = value;
    std::array<uint8_t, N> stored{};
    std::memcpy(stored.data(), &field, N);
    EXPECT_EQ(stored, bytes) << value;
    // Reading starts from the expected bytes, not the stored ones, so matching errors in Set and
    // Get cannot cancel out.
    Field read;
    std::memcpy(&read, bytes.data(), N);
    EXPECT_EQ(static_cast<Value>(read), value);
}

TEST(LittleEndianTest, LowByteFirstForSignedAndUnsigned) {
    ExpectBytes<LeU16, uint16_t>(0x1234, std::array<uint8_t, 2>{0x34, 0x12});
    ExpectBytes<LeU16, uint16_t>(0xFFFE, std::array<uint8_t, 2>{0xFE, 0xFF});
    ExpectBytes<LeI16, int16_t>(-2, std::array<uint8_t, 2>{0xFE, 0xFF});
    // The smallest int16 has only its top bit set, which lands in the second byte.
    ExpectBytes<LeI16, int16_t>(-32768, std::array<uint8_t, 2>{0x00, 0x80});
    ExpectBytes<LeU32, uint32_t>(0x89ABCDEF, std::array<uint8_t, 4>{0xEF, 0xCD, 0xAB, 0x89});
    ExpectBytes<LeI32, int32_t>(-1, std::array<uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF});
    ExpectBytes<LeI32, int32_t>(-123456789, std::array<uint8_t, 4>{0xEB, 0x32, 0xA4, 0xF8});
}

TEST(LittleEndianTest, DateRecordLayout) {
    Date5 date{};
    EXPECT_EQ(date.Year, 0);
    date.Year = 1989;
    date.Month = 12;
    date.Day = 21;
    date.DayOfWeek = 4;
    std::array<uint8_t, 5> bytes{};
    std::memcpy(bytes.data(), &date, sizeof date);
    // 1989 is 0x07C5, so C5 comes first.
    EXPECT_EQ(bytes, (std::array<uint8_t, 5>{0xC5, 0x07, 12, 21, 4}));
}

}  // namespace
}  // namespace tb
