/*
 * Checks the limb arithmetic where values cross limb boundaries: shifts, a long borrow and
 * repeated small division. Expected powers of two come from MultiplyAdd, so a fault there would
 * show in the shift and subtraction tests as well.
 */
#include "core/wide_unsigned.h"

#include <gtest/gtest.h>

namespace tb {
namespace {

// 2^bit, built by doubling so it does not lean on the shifts under test.
WideUnsigned PowerOfTwo(int bit) {
    WideUnsigned value = WideUnsigned::FromU64(1);
    for (int i = 0; i < bit; ++i) value.MultiplyAdd(2, 0);
    return value;
}

TEST(WideUnsignedTest, ShiftsCarryBitsAcrossLimbs) {
    for (int from : {0, 5, 31, 32, 63, 500}) {
        for (int by : {0, 1, 31, 32, 33, 64, 95, 400}) {
            // Bits pushed past the top are lost, and the shift back could not restore them.
            if (from + by >= WideUnsigned::Bits) continue;
            WideUnsigned value = PowerOfTwo(from);
            value.ShiftLeft(by);
            EXPECT_EQ(Compare(value, PowerOfTwo(from + by)), 0) << from << " << " << by;
            EXPECT_EQ(value.BitLength(), from + by + 1);
            value.ShiftRight(by);
            EXPECT_EQ(Compare(value, PowerOfTwo(from)), 0) << from << " >> " << by;
        }
    }
    WideUnsigned value = PowerOfTwo(40);
    // Bit 40 is bit 8 of limb 1. The shift drops one limb and then 9 more bits, so nothing is
    // left.
    value.ShiftRight(41);
    EXPECT_TRUE(value.IsZero());
    EXPECT_EQ(value.BitLength(), 0);
}

TEST(WideUnsignedTest, SubtractBorrowsThroughZeroLimbs) {
    WideUnsigned value = PowerOfTwo(200);
    // Bit 200 lies in limb 6, so the borrow passes through six zero limbs and leaves 200 one bits.
    value.Subtract(WideUnsigned::FromU64(1));
    EXPECT_EQ(value.BitLength(), 200);
    value.MultiplyAdd(1, 1);
    EXPECT_EQ(Compare(value, PowerOfTwo(200)), 0);
    EXPECT_EQ(Compare(value, PowerOfTwo(199)), 1);
    EXPECT_EQ(Compare(PowerOfTwo(199), value), -1);
}

TEST(WideUnsignedTest, DivideSmallGivesQuotientAndRemainder) {
    // (10^30 + 7) / 10 leaves 7, and then 10^29.
    WideUnsigned value = WideUnsigned::FromU64(1);
    for (int i = 0; i < 30; ++i) value.MultiplyAdd(10, 0);
    value.MultiplyAdd(1, 7);
    EXPECT_EQ(value.DivideSmall(10), 7u);
    int zeros = 0;
    while (value.DivideSmall(10) == 0) ++zeros;
    // Twenty-nine divisions bring 10^29 down to 1 with remainder 0. The thirtieth leaves remainder
    // 1, which ends the loop with the value at zero.
    EXPECT_EQ(zeros, 29);
    EXPECT_TRUE(value.IsZero());
}

}  // namespace
}  // namespace tb
