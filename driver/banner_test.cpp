/*
 * Draws the banner over a screen filled with marks and in unusual colours, then compares
 * characters and attributes at their screen positions. A cell left uncleared, or a colour taken
 * from a default, shows as a difference. A second test reads back the version state.
 */
#include "driver/banner.h"

#include <string>

#include "screen/message_lines.h"
#include "screen/video.h"
#include "support/machine_fixture.h"

namespace tb {
namespace {

class BannerTest : public testing::MachineFixture {
  protected:
    // A scheme whose two colours differ from every default, so that the
    // banner shows it takes them from the switches.
    static constexpr uint8_t Normal = 0x1E;
    static constexpr uint8_t Highlight = 0x4F;

    void SetUp() override {
        MachineFixture::SetUp();
        ColourScheme scheme = DefaultColourScheme;
        scheme.Normal = Normal;
        scheme.Highlight = Highlight;
        SetColourScheme(scheme, false);
        for (int row = 1; row <= 25; ++row) {
            GotoWin(1, static_cast<uint8_t>(row));
            // The screen starts full of '#', so a cell that was not cleared shows up.
            WriteColourText(std::string(80, '#'));
        }
    }

    // The 34 cells of the box on a row, and their attributes as 'N', 'H'
    // or '?'.
    std::string Box(int row) const { return Cells(row, 23, 34); }
    std::string Colours(int row) const {
        std::string marks;
        // AttrAt counts from 0 and Cells from 1, so 22 to 55 here are the columns 23 to 56 that
        // Box reads.
        for (int col = 22; col < 56; ++col) {
            uint8_t attr = AttrAt(row - 1, col);
            marks += attr == Normal ? 'N' : attr == Highlight ? 'H' : '?';
        }
        return marks;
    }
};

TEST_F(BannerTest, DrawsTheBoxOnACleanScreen) {
    ShowBanner();
    const std::string rule(32, '\xCD');
    const std::string framedColours = "N" + std::string(32, 'H') + "N";
    EXPECT_EQ(Box(5), "\xC9" + rule + "\xBB");
    EXPECT_EQ(Box(6), "\xBA       T A L L Y B O O K        \xBA");
    EXPECT_EQ(Box(7), "\xCC" + rule + "\xB9");
    EXPECT_EQ(Box(8), "\xBA Version 3.05     February 1989 \xBA");
    // Row 9 is taken in three parts, of 9, 15 and 10 cells, because the middle is compared with
    // the stored serial and not with a fixed text.
    EXPECT_EQ(Box(9).substr(0, 9), "\xBA        ");
    EXPECT_EQ(Box(9).substr(9, 15), Banner.SerialText.View());
    EXPECT_EQ(Box(9).substr(24), "         \xBA");
    EXPECT_EQ(Box(10), "\xCC" + rule + "\xB9");
    EXPECT_EQ(Box(14), "\xC8" + rule + "\xBC");
    for (int row : {5, 7, 10, 14}) EXPECT_EQ(Colours(row), std::string(34, 'N')) << row;
    for (int row : {6, 8, 11, 12, 13}) EXPECT_EQ(Colours(row), framedColours) << row;
    EXPECT_EQ(Colours(9), std::string(9, 'N') + std::string(15, 'H') + std::string(10, 'N'));

    // The maker's three lines stand centred between the frame bars.
    for (int row : {11, 12, 13}) {
        const std::string box = Box(row);
        ASSERT_EQ(box.front(), '\xBA');
        ASSERT_EQ(box.back(), '\xBA');
        const std::string inside = box.substr(1, 32);
        const size_t first = inside.find_first_not_of(' ');
        // A blank line would make the margins below meaningless, so the test stops here.
        ASSERT_NE(first, std::string::npos) << row;
        const size_t after = 32 - (inside.find_last_not_of(' ') + 1);
        // Centring puts an odd blank on the right: 13 characters leave 19, so 9 before and 10
        // after.
        EXPECT_TRUE(after == first || after == first + 1) << row << ": " << inside;
    }

    EXPECT_EQ(Cells(17, 35, 9), "B A S I C");
    for (int col = 34; col < 43; ++col) EXPECT_EQ(AttrAt(16, col), Highlight) << col;
    // Undrawn rows must be blank across all 80 columns; on drawn rows this checks the 22 columns
    // left of the box.
    for (int row = 1; row <= 25; ++row) {
        const bool drawn = (row >= 5 && row <= 14) || row == 17;
        const std::string blank(80, ' ');
        EXPECT_EQ(drawn ? Cells(row, 1, 22) : Row(row), drawn ? blank.substr(0, 22) : blank) << row;
    }
    EXPECT_EQ(Cells(17, 44, 37), std::string(37, ' '));
    EXPECT_TRUE(machine->CursorHidden());
}

TEST_F(BannerTest, SetsTheVersionConstants) {
    ShowBanner();
    EXPECT_EQ(Banner.VersionMajor, 3);
    EXPECT_EQ(Banner.VersionMinor, 5);
    EXPECT_EQ(Banner.VersionText.Size(), 32u);
    EXPECT_EQ(Banner.SerialText.Size(), 15u);
}

}  // namespace
}  // namespace tb
