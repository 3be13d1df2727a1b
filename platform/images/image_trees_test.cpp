/*
 * Checks the lookups with two noted trees, one without a partition and one with partition 2; the
 * paths need not exist, as just their text is compared.
 */
#include "platform/images/image_trees.h"

#include <gtest/gtest.h>

namespace tb::platform {
namespace {

TEST(ImageTreesTest, APathInsideATreeIsNamedByItsImage) {
    NoteImageTree("/tmp/tree/fs", "/home/ann/disk.img", 0);
    EXPECT_TRUE(InImageTree("/tmp/tree/fs/DATA/1989/CONTROL.FIL"));
    EXPECT_FALSE(InImageTree("/tmp/tree/fs"));
    // Shares the root's text but not the slash after it.
    EXPECT_FALSE(InImageTree("/tmp/tree/fsx/DATA"));
    EXPECT_EQ(ImagePlaceOf("/tmp/tree/fs/DATA/1989"), "/home/ann/disk.img::\\DATA\\1989");
    EXPECT_EQ(ImagePlaceOf("/tmp/tree/fs"), "/home/ann/disk.img::\\");
    EXPECT_EQ(ImagePlaceOf("/tmp/other/DATA"), "");
    NoteImageTree("/tmp/hd/fs", "/home/ann/hd.img", 2);
    EXPECT_EQ(ImagePlaceOf("/tmp/hd/fs/DATA"), "/home/ann/hd.img@2::\\DATA");
    EXPECT_EQ(ImageFiles(), (std::vector<std::string>{"/home/ann/disk.img", "/home/ann/hd.img"}));
    // The list outlives the test, so both roots are taken out again.
    ForgetImageTree("/tmp/hd/fs");
    ForgetImageTree("/tmp/tree/fs");
    EXPECT_FALSE(InImageTree("/tmp/tree/fs/DATA"));
}

}  // namespace
}  // namespace tb::platform
