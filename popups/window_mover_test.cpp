/*
 * Drives MoveWindow through the shared keyboard and window state and checks the rectangles, the
 * screen cells, the beeps and the changed mark. The fixture fills the screen with a known pattern
 * and keeps a copy of it, so a test can tell both that an image moved and that the cells it left
 * came back. Images are put on the screen with SwapWindowImage before the key is pressed, and a
 * second swap takes them off again.
 */
#include "popups/window_mover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "layouts/config_record.h"
#include "popups/calculator.h"
#include "popups/layout_tables.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "support/machine_fixture.h"
#include "support/screen_state.h"

namespace tb {
namespace {

class WindowMoverTest : public testing::MachineFixture {
  protected:
    void SetUp() override {
        MachineFixture::SetUp();
        for (int i = 0; i < ConfigColourCount; ++i)
            ConfigUnit.Config.ColourAttributes[i] = uint8_t(0x40 + i);
        // The tests count on these corners: the GROUPS / ITEMS box starts at 2, 2 and the search
        // box at 15, 14.
        const WindowCorner corners[ConfigWindowCount] = {{2, 2},  {11, 6},  {15, 6},
                                                         {29, 5}, {15, 14}, {48, 2}};
        for (int i = 0; i < ConfigWindowCount; ++i) {
            testing::SetScreenState(VideoLayer.WindowTable[ConfiguredWindows[i]].Left,
                                    corners[i].Column);
            testing::SetScreenState(VideoLayer.WindowTable[ConfiguredWindows[i]].Top,
                                    corners[i].Row);
        }
        BuildLayoutTables();
        // Each cell is a character byte and an attribute byte. As 80 % 26 is 2, each row starts
        // two letters after the one above, so an image put back one row or column off would show.
        for (int cell = 0; cell < 2000; ++cell) {
            machine->CellsToWrite()[cell * 2] = static_cast<uint8_t>('a' + cell % 26);
            machine->CellsToWrite()[cell * 2 + 1] = 0x07;
        }
        background = machine->Cells();
        ConfigUnit.ConfigChanged = false;
    }

    // MoveWindow takes no arguments, so the key and the current window are set in the shared state
    // it reads.
    void Press(uint8_t key, uint16_t window) {
        Keyboard.Key = key;
        testing::SetScreenState(VideoLayer.CurrentWindow, window);
        MoveWindow();
    }

    // Counts over the whole event log, so a test that presses more than once compares with an
    // earlier count.
    long Beeps() const {
        const auto& events = machine->Events();
        return std::count(events.begin(), events.end(), std::string("tone 200 300"));
    }

    static std::string Rect(uint16_t window) {
        const WindowRect& r = VideoLayer.WindowTable[window];
        return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," +
               std::to_string(r.Right) + "," + std::to_string(r.Bottom);
    }

    std::array<uint8_t, platform::VideoBytes> background{};
};

TEST_F(WindowMoverTest, AMoveOffTheAllowedAreaBeepsAndChangesNothing) {
    struct Case {
        uint8_t Key;
        uint16_t Window;
        WindowRect Place;
    };
    // The first four places each stand at one limit: Top 2, Bottom 21, Left 2 and Right 79. The
    // '8' has room on all sides and fails only because it is no arrow key.
    const Case cases[] = {
        {Keys::Up, 21, {15, 2, 64, 8}},    {Keys::Down, 21, {15, 15, 64, 21}},
        {Keys::Left, 21, {2, 14, 51, 20}}, {Keys::Right, 21, {30, 14, 79, 20}},
        {'8', 21, {15, 14, 64, 20}},       {Keys::Up, 12, {2, 2, 60, 11}},
    };
    for (const Case& c : cases) {
        SetWindowRect(c.Window, c.Place);
        const std::string before = Rect(c.Window);
        const long beeps = Beeps();
        Press(c.Key, c.Window);
        EXPECT_EQ(Beeps(), beeps + 1) << before;
        EXPECT_EQ(Rect(c.Window), before);
        EXPECT_FALSE(ConfigUnit.ConfigChanged);
        // The whole screen must be as before: a refused move returns ahead of the first image
        // swap.
        EXPECT_EQ(machine->Cells(), background) << before;
    }
}

TEST_F(WindowMoverTest, DownToTheLastAllowedRowThenABeep) {
    SetWindowRect(21, {15, 14, 64, 20});
    // Bottom 20 is below the limit of 21, so this press moves the window; the next finds 21 and is
    // refused.
    Press(Keys::Down, 21);
    EXPECT_EQ(Rect(21), "15,15,64,21");
    EXPECT_TRUE(ConfigUnit.ConfigChanged);
    EXPECT_EQ(Beeps(), 0);
    Press(Keys::Down, 21);
    EXPECT_EQ(Rect(21), "15,15,64,21");
    EXPECT_EQ(Beeps(), 1);
}

TEST_F(WindowMoverTest, APaneMovesTheWholeBoxWithItsImage) {
    SwapWindowImage(GroupsItemsWindow);  // the box is on the screen at 2, 2
    // The frame around columns 2 to 60 spans columns 1 to 61, hence 61 cells. After two moves to
    // the right the same text is looked for from column 3.
    const std::string top = Cells(1, 1, 61);
    const std::string middle = Cells(6, 1, 61);
    for (uint16_t pane : {GroupsPaneWindow, ItemsPaneWindow}) {
        // Cleared for each pane, so that the second press has to set the mark by itself.
        ConfigUnit.ConfigChanged = false;
        const uint8_t left = VideoLayer.WindowTable[12].Left;
        Press(Keys::Right, pane);
        EXPECT_EQ(VideoLayer.WindowTable[12].Left, left + 1) << pane;
        EXPECT_TRUE(ConfigUnit.ConfigChanged);
    }
    EXPECT_EQ(Rect(12), "4,2,62,11");
    EXPECT_EQ(Rect(13), "4,2,29,11");
    EXPECT_EQ(Rect(14), "31,2,62,11");
    // The box now stands two columns on; what it covered comes back.
    EXPECT_EQ(Cells(1, 3, 61), top);
    EXPECT_EQ(Cells(6, 3, 61), middle);
    // CharAt counts from 0, so these are the two leftmost screen columns, which the frame no
    // longer covers.
    for (int col = 1; col <= 2; ++col) {
        EXPECT_EQ(CharAt(5, col - 1), background[(5 * 80 + col - 1) * 2]) << col;
    }
    // Taking the box off at its new place must leave no trace of either move.
    SwapWindowImage(GroupsItemsWindow);
    EXPECT_EQ(machine->Cells(), background);
}

TEST_F(WindowMoverTest, TheCalculatorTakesItsRegistersWindowAlong) {
    Press(Keys::Left, CalculatorWindow);
    EXPECT_EQ(Rect(3), "14,6,31,20");
    EXPECT_EQ(Rect(4), "15,8,30,17");
}

TEST_F(WindowMoverTest, AWindowWithoutAnImageMovesOnlyItsRectangle) {
    // Top 3 leaves room for just one row up, which brings it to the limit of 2.
    SetWindowRect(22, {3, 3, 78, 20});
    Press(Keys::Up, 22);
    EXPECT_EQ(Rect(22), "3,2,78,19");
    EXPECT_EQ(machine->Cells(), background);
}

TEST_F(WindowMoverTest, TheSearchBoxMovesOnTheScreenWithTheOutputPositionInIt) {
    SwapWindowImage(SearchCriteriaWindow);  // frame from column 14, row 13
    const std::string top = Cells(13, 14, 52);
    const std::string date = Cells(14, 14, 52);
    testing::SetScreenState(VideoLayer.CurrentWindow, SearchCriteriaWindow);
    GotoWin(5, 3);
    Press(Keys::Down, SearchCriteriaWindow);
    EXPECT_EQ(Cells(14, 14, 52), top);
    EXPECT_EQ(Cells(15, 14, 52), date);
    EXPECT_EQ(CharAt(12, 13), background[(12 * 80 + 13) * 2]) << "the row it left comes back";
    EXPECT_EQ(VideoLayer.WinX, 5);
    EXPECT_EQ(VideoLayer.WinY, 3);
    // Cursor positions count from 0. The window's top is now row 15, so its third line is row 17,
    // or 16 from 0; column 5 from left edge 15 is column 19, or 18 from 0.
    EXPECT_EQ(VideoLayer.CursorRow, 14 + 1 + 3 - 2);
    EXPECT_EQ(VideoLayer.CursorCol, 15 + 5 - 2);
}

}  // namespace
}  // namespace tb
