/*
 * Checks the save, restore, exchange and highlight calls against a screen filled with a known byte
 * pattern. SetUp keeps a copy of that screen in background and makes window 10 a pop-up rectangle;
 * the tests then compare video memory, through Rect or cell by cell, with what was there before.
 * Window 10 with its frame covers 15 rows of 62 cells from 0-based row 4, column 9, which is where
 * the repeated Rect(4, 9, 15, 62) comes from.
 */
#include "screen/screen_regions.h"

#include <array>
#include <vector>

#include "support/machine_fixture.h"

namespace tb {
namespace {

class ScreenRegionsTest : public testing::MachineFixture {
  protected:
    void SetUp() override {
        MachineFixture::SetUp();
        // Every cell distinct: its character and attribute come from its offset.
        for (int i = 0; i < platform::VideoBytes; ++i) {
            // The i / 256 term shifts the pattern every 256 bytes, where i * 7 alone would repeat:
            // offset 0 gives 0, offset 256 gives 1793, stored as 1.
            machine->CellsToWrite()[i] = static_cast<uint8_t>(i * 7 + i / 256);
        }
        // Copied only after the fill, since the tests take it as the untouched screen.
        background = machine->Cells();
        SetWindowRect(10, {11, 6, 70, 18});
    }

    // The video bytes of the 0-based rectangle, row after row.
    std::vector<uint8_t> Rect(int top, int left, int rows, int cols) const {
        std::vector<uint8_t> bytes;
        // A screen row is 160 bytes, two per cell. The bytes come out in the order a region buffer
        // uses, so the two can be compared directly.
        for (int row = top; row < top + rows; ++row) {
            for (int i = 0; i < cols * 2; ++i)
                bytes.push_back(machine->Cells()[row * 160 + left * 2 + i]);
        }
        return bytes;
    }

    std::array<uint8_t, platform::VideoBytes> background{};
};

TEST_F(ScreenRegionsTest, RegionOfAWindowWithAndWithoutItsFrame) {
    struct Case {
        WindowRect rect;
        bool framed;
        uint16_t offset, cols, rows;
    };
    // Rectangle edges are 1-based and inclusive, the expected offsets 0-based bytes. {11, 6, 70,
    // 18} starts at 5 * 160 + 10 * 2 = 820 and has 60 by 13 cells; its frame moves the start to 4
    // * 160 + 9 * 2 = 658 and adds two to each size.
    const std::vector<Case> cases = {
        {{1, 24, 80, 25}, false, 3680, 80, 2}, {{11, 6, 70, 18}, true, 658, 62, 15},
        {{11, 6, 70, 18}, false, 820, 60, 13}, {{1, 1, 80, 25}, false, 0, 80, 25},
        {{2, 2, 2, 2}, true, 0, 3, 3},         {{40, 12, 40, 12}, false, 11 * 160 + 39 * 2, 1, 1},
    };
    for (const Case& c : cases) {
        SetWindowRect(20, c.rect);
        SetRegion(20, c.framed);
        EXPECT_EQ(ScreenRegions.RegionOffset, c.offset)
            << int(c.rect.Left) << "," << int(c.rect.Top);
        EXPECT_EQ(ScreenRegions.RegionCols, c.cols) << int(c.rect.Left) << "," << int(c.rect.Top);
        EXPECT_EQ(ScreenRegions.RegionRows, c.rows) << int(c.rect.Left) << "," << int(c.rect.Top);
    }
}

TEST_F(ScreenRegionsTest, SaveFillsExactlyTheRegionsBytesAndUsesItUp) {
    // Two rows of 80 cells take 320 bytes; the ten 0xEE bytes after them reveal a write past the
    // end.
    std::vector<uint8_t> buffer(330, 0xEE);
    SetRegion(MessageWindow, false);
    SaveRegion(buffer.data());
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 320), Rect(23, 0, 2, 80));
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 320, buffer.end()),
              std::vector<uint8_t>(10, 0xEE));
    EXPECT_EQ(ScreenRegions.RegionRows, 0);
    EXPECT_EQ(ScreenRegions.RegionOffset, 3680 + 2 * 160);
    EXPECT_EQ(machine->Cells(), background) << "the screen is only read";
}

TEST_F(ScreenRegionsTest, FramedSaveAndRestoreCoverTheFrameRingAndNothingElse) {
    std::vector<uint8_t> buffer(15 * 62 * 2);
    SetRegion(10, true);
    SaveRegion(buffer.data());
    EXPECT_EQ(buffer, Rect(4, 9, 15, 62));

    // Restore a picture of its own into the ring: only the rectangle changes.
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<uint8_t>(i % 251);
    SetRegion(10, true);
    RestoreRegion(buffer.data());
    EXPECT_EQ(Rect(4, 9, 15, 62), buffer);
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col) {
            // Rows 4 to 18 and columns 9 to 70 are the framed rectangle, already compared above.
            if (row >= 4 && row < 19 && col >= 9 && col < 71) continue;
            ASSERT_EQ(CharAt(row, col), background[(row * 80 + col) * 2]) << row << "," << col;
            ASSERT_EQ(AttrAt(row, col), background[(row * 80 + col) * 2 + 1]) << row << "," << col;
        }
    }
}

TEST_F(ScreenRegionsTest, ExchangeSwapsAndASecondExchangeSwapsBack) {
    std::vector<uint8_t> picture(15 * 62 * 2);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i % 13 + 65);
    std::vector<uint8_t> buffer = picture;
    // Has to be read before the exchange, which overwrites these cells.
    const std::vector<uint8_t> covered = Rect(4, 9, 15, 62);

    SetRegion(10, true);
    ExchangeRegion(buffer.data());
    EXPECT_EQ(Rect(4, 9, 15, 62), picture) << "the pop-up is on the screen";
    EXPECT_EQ(buffer, covered) << "the background is in the buffer";

    SetRegion(10, true);
    ExchangeRegion(buffer.data());
    EXPECT_EQ(machine->Cells(), background);
    EXPECT_EQ(buffer, picture);
}

TEST_F(ScreenRegionsTest, ExchangeKeepsWhatThePopUpDrewForNextTime) {
    std::vector<uint8_t> buffer(2 * 80 * 2, 0);
    SetRegion(MessageWindow, false);
    ExchangeRegion(buffer.data());
    // Byte 3680 is the character of the message window's top-left cell, so the second exchange
    // must bring it back as buffer[0].
    machine->CellsToWrite()[3680] = 'Z';
    SetRegion(MessageWindow, false);
    ExchangeRegion(buffer.data());
    EXPECT_EQ(buffer[0], 'Z');
    EXPECT_EQ(machine->Cells(), background);
}

TEST_F(ScreenRegionsTest, ATransferWithoutANewRegionMovesNothing) {
    std::vector<uint8_t> buffer(320, 0x41);
    SetRegion(MessageWindow, false);
    SaveRegion(buffer.data());
    const std::vector<uint8_t> saved = buffer;

    std::vector<uint8_t> other(320, 0x41);
    // The save left RegionRows at 0, so none of these three calls has a row to move. A restore
    // that ran would put 0x41 on the screen, and a save would replace the 0x41 bytes in other.
    RestoreRegion(other.data());
    ExchangeRegion(other.data());
    SaveRegion(other.data());
    EXPECT_EQ(machine->Cells(), background);
    EXPECT_EQ(other, std::vector<uint8_t>(320, 0x41));
    EXPECT_EQ(buffer, saved);
}

TEST_F(ScreenRegionsTest, HighlightRecoloursFromTheOutputPositionAndRestorePutsItBack) {
    // GotoWin counts from the current window, so window 10 has to be selected first: column 11 + 5
    // - 2 = 14, row 6 + 3 - 2 = 7.
    PushWindow(10);
    GotoWin(5, 3);  // screen row 8, column 15 (0-based 7, 14)
    HighlightCells(112, 2);
    EXPECT_EQ(ScreenRegions.SavedAttrs.View(),
              std::string({static_cast<char>(background[(7 * 80 + 14) * 2 + 1]),
                           static_cast<char>(background[(7 * 80 + 15) * 2 + 1])}));
    EXPECT_EQ(AttrAt(7, 14), 112);
    EXPECT_EQ(AttrAt(7, 15), 112);
    EXPECT_EQ(AttrAt(7, 16), background[(7 * 80 + 16) * 2 + 1]) << "only count cells";
    EXPECT_EQ(AttrAt(7, 13), background[(7 * 80 + 13) * 2 + 1]);
    EXPECT_EQ(CharAt(7, 14), background[(7 * 80 + 14) * 2]) << "characters untouched";
    EXPECT_EQ(CharAt(7, 15), background[(7 * 80 + 15) * 2]);

    RestoreCells();
    EXPECT_EQ(machine->Cells(), background);
    PopWindow();
}

TEST_F(ScreenRegionsTest, HighlightOfNoCellsRestoresNothing) {
    GotoWin(1, 1);
    HighlightCells(112, 3);
    // A count of 0 still replaces SavedAttrs, leaving it empty, so RestoreCells no longer has the
    // three attributes kept by the call before.
    HighlightCells(112, 0);
    EXPECT_EQ(ScreenRegions.SavedAttrs.Length, 0);
    RestoreCells();
    EXPECT_EQ(AttrAt(0, 0), 112) << "the earlier highlight stays";
}

TEST_F(ScreenRegionsTest, SameResultsWhenEachAccessWaitsForARetrace) {
    Start(platform::DisplayAdapter::Cga);
    ASSERT_TRUE(VideoLayer.RetraceWait);
    // The screen and window 10 are set again after Start, so the comparison does not depend on
    // what Start leaves in them.
    machine->CellsToWrite() = background;
    SetWindowRect(10, {11, 6, 70, 18});
    std::vector<uint8_t> buffer(15 * 62 * 2, 0x20);
    SetRegion(10, true);
    ExchangeRegion(buffer.data());
    SetRegion(10, true);
    ExchangeRegion(buffer.data());
    EXPECT_EQ(machine->Cells(), background);
    EXPECT_EQ(buffer, std::vector<uint8_t>(15 * 62 * 2, 0x20));
}

}  // namespace
}  // namespace tb
