/*
 * Drives the text-screen routines on the fixture's machine and checks the outcome in the fields of
 * VideoLayer, in the character and attribute cells, and in the hardware cursor. A test selects a
 * window and position, sets an attribute where it matters, then writes, clears or scrolls, because
 * those calls work from the state left in VideoLayer. GotoWin takes column then row from 1 within
 * the current window, while CharAt and AttrAt take row then column from 0 on the whole screen; Row
 * counts from 1.
 */
#include "screen/video.h"

#include <string>

#include "support/machine_fixture.h"
#include "support/screen_state.h"

namespace tb {
namespace {

using VideoTest = testing::MachineFixture;

// Built from numbers so that zero bytes stay inside the text; a plain literal converted to a
// string would end at the first one.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string text;
    for (int b : bytes) text += static_cast<char>(b);
    return text;
}

TEST_F(VideoTest, AdapterKindsChooseSegmentCursorAndRetrace) {
    struct Case {
        platform::DisplayAdapter Adapter;
        uint8_t Kind;
        uint16_t Segment;
        uint16_t Port;
        bool Retrace;
        CursorLines Normal;
        CursorLines Large;
    };
    const Case cases[] = {
        {platform::DisplayAdapter::Monochrome, 0, 0xB000, 0x3BA, false, {12, 13}, {7, 13}},
        {platform::DisplayAdapter::Cga, 1, 0xB800, 0x3DA, true, {6, 7}, {4, 7}},
        {platform::DisplayAdapter::Ega, 2, 0xB800, 0x3DA, false, {6, 7}, {4, 7}},
    };
    for (const Case& c : cases) {
        Start(c.Adapter);
        EXPECT_EQ(VideoLayer.AdapterKind, c.Kind);
        EXPECT_EQ(VideoLayer.VideoSegment, c.Segment);
        EXPECT_EQ(VideoLayer.CrtStatusPort, c.Port);
        EXPECT_EQ(VideoLayer.RetraceWait, c.Retrace);
        EXPECT_EQ(VideoLayer.CursorShapes[1].Start, c.Normal.Start);
        EXPECT_EQ(VideoLayer.CursorShapes[1].End, c.Normal.End);
        EXPECT_EQ(VideoLayer.CursorShapes[2].Start, c.Large.Start);
        EXPECT_EQ(VideoLayer.CursorShapes[2].End, c.Large.End);
        InitVideo();  // alone: the banner that follows it in the start-up hides the cursor
        EXPECT_EQ(machine->CursorStart(), c.Normal.Start) << "normal cursor set at start";
        EXPECT_TRUE(VideoLayer.CursorShapes[0].Start == 32 && VideoLayer.CursorShapes[0].End == 0);
    }
}

TEST_F(VideoTest, ColourSwitchesTakeNoCellAndAttributeReturnsToSeven) {
    GotoWin(5, 3);
    // A 0 takes the next byte as the attribute, so these seven bytes fill three cells, columns 4
    // to 6, and leave the cursor at 7.
    WriteColourText(Bytes({0, 15, 'A', 'B', 0, 7, 'C'}));
    EXPECT_EQ(CharAt(2, 4), 'A');
    EXPECT_EQ(AttrAt(2, 4), 15);
    EXPECT_EQ(CharAt(2, 5), 'B');
    EXPECT_EQ(AttrAt(2, 5), 15);
    EXPECT_EQ(CharAt(2, 6), 'C');
    EXPECT_EQ(AttrAt(2, 6), 7);
    EXPECT_EQ(VideoLayer.CursorCol, 7);
    EXPECT_EQ(VideoLayer.WinX, 8);
    EXPECT_EQ(VideoLayer.CurrentAttr, 7);
    EXPECT_EQ(machine->CursorCol(), 7) << "hardware cursor follows the text";
}

TEST_F(VideoTest, TextStartsInTheCurrentAttributeAndLoneZeroEndsIt) {
    GotoWin(1, 1);
    SetCurrentAttr(0x1E);
    WriteColourText(Bytes({'X', 0}));
    EXPECT_EQ(CharAt(0, 0), 'X');
    EXPECT_EQ(AttrAt(0, 0), 0x1E);
    EXPECT_EQ(CharAt(0, 1), 0) << "a lone switch byte writes no cell";
    EXPECT_EQ(VideoLayer.CursorCol, 1);
    // The text names no attribute, so this 7 comes from the reset, not from a switch.
    EXPECT_EQ(VideoLayer.CurrentAttr, 7);
}

TEST_F(VideoTest, EmptyTextMovesCursorAndResetsAttribute) {
    GotoWin(10, 10);
    // Moved away first, so the position checked below must come from the empty write itself.
    machine->SetCursorPosition(0, 0);
    SetCurrentAttr(0x70);
    WriteColourText("");
    EXPECT_EQ(machine->CursorRow(), 9);
    EXPECT_EQ(machine->CursorCol(), 9);
    EXPECT_EQ(VideoLayer.CurrentAttr, 7);
}

TEST_F(VideoTest, TextPastTheLastCellIsDropped) {
    // Two cells remain from column 78, so 'c' and 'd' have no place.
    GotoWin(79, 25);
    WriteColourText("abcd");
    EXPECT_EQ(CharAt(24, 78), 'a');
    EXPECT_EQ(CharAt(24, 79), 'b');
}

TEST_F(VideoTest, WindowPositionsAreRelativeToTheCurrentWindow) {
    PushWindow(MessageWindow);
    GotoWin(1, 2);
    EXPECT_EQ(VideoLayer.CursorRow, 24);
    EXPECT_EQ(VideoLayer.CursorCol, 0);
    EXPECT_EQ(machine->CursorRow(), 24);
    ReadCursor();
    EXPECT_EQ(VideoLayer.WinX, 1);
    EXPECT_EQ(VideoLayer.WinY, 2);
}

TEST_F(VideoTest, ClearToEolStopsAtTheWindowEdge) {
    // Left, top, right, bottom from 1: screen columns 10 to 19 of row 4.
    SetWindowRect(20, {11, 5, 20, 5});
    PushWindow(20);
    // Two bytes per cell, character first; the 'x' marks on both sides show up clearing outside
    // the range.
    for (int col = 0; col < 80; ++col) machine->CellsToWrite()[(4 * 80 + col) * 2] = 'x';
    SetCurrentAttr(0x30);
    GotoWin(10, 1);  // the right edge
    ClearToEol();
    EXPECT_EQ(CharAt(4, 19), ' ');
    EXPECT_EQ(AttrAt(4, 19), 0x30);
    EXPECT_EQ(CharAt(4, 20), 'x');
    EXPECT_EQ(CharAt(4, 18), 'x');
    GotoWin(11, 1);  // one beyond it
    ClearToEol();
    EXPECT_EQ(CharAt(4, 20), 'x');
    EXPECT_EQ(VideoLayer.CursorCol, 20) << "the output position does not move";
}

TEST_F(VideoTest, ScrollAndClearWorkOnTheWindowOnly) {
    SetWindowRect(20, {2, 2, 4, 3});
    PushWindow(20);
    GotoWin(1, 2);
    WriteColourText("abc");
    SetCurrentAttr(0x40);
    ScrollWindowUp();
    // Characters 2 to 4 are the window's; its second line, Row(3), has moved up to Row(2).
    EXPECT_EQ(Row(2).substr(0, 5), " abc ");
    EXPECT_EQ(Row(3).substr(0, 5), "     ");
    EXPECT_EQ(AttrAt(2, 1), 0x40);
    EXPECT_EQ(AttrAt(2, 0), 0) << "outside the window";
    GotoWin(3, 2);
    SetCurrentAttr(0x50);
    ClearWindow();
    EXPECT_EQ(Row(2).substr(0, 5), "     ");
    EXPECT_EQ(AttrAt(1, 3), 0x50);
    EXPECT_EQ(VideoLayer.WinX, 1);
    EXPECT_EQ(VideoLayer.WinY, 1);
}

TEST_F(VideoTest, WindowStackKeepsFifteenSelections) {
    for (uint16_t i = 1; i <= 16; ++i) PushWindow(i);
    EXPECT_EQ(VideoLayer.CurrentWindow, 15) << "the sixteenth push is ignored";
    EXPECT_EQ(VideoLayer.WindowStackTop, 15);
    // Had the ignored push been counted, this pop would leave 15.
    PopWindow();
    EXPECT_EQ(VideoLayer.CurrentWindow, 14);
    // Fourteen entries remain, so the last six pops meet an empty stack and must stay at 0.
    for (int i = 0; i < 20; ++i) PopWindow();
    EXPECT_EQ(VideoLayer.CurrentWindow, 0);
    EXPECT_EQ(VideoLayer.WindowStackTop, 0);
}

TEST_F(VideoTest, PopOnEmptyStackSelectsWholeScreen) {
    // Set without a push, so the pop finds the stack empty while another window is selected;
    // MeasureWindow then brings the size fields into line.
    testing::SetScreenState(VideoLayer.CurrentWindow, MessageWindow);
    MeasureWindow(VideoLayer.CurrentWindow);
    EXPECT_EQ(VideoLayer.WindowHeight, 2);
    PopWindow();
    EXPECT_EQ(VideoLayer.CurrentWindow, 0);
    EXPECT_EQ(VideoLayer.WindowHeight, 25);
    EXPECT_EQ(VideoLayer.WindowWidth, 80);
}

TEST_F(VideoTest, RetraceWaitStillWritesEveryCell) {
    Start(platform::DisplayAdapter::Cga);
    GotoWin(1, 1);
    WriteColourText("snow");
    EXPECT_EQ(Row(1).substr(0, 4), "snow");
}

TEST_F(VideoTest, BeepSoundsTheTone) {
    Beep(500, 10);
    // Calling back() on an empty list is undefined, so the test stops here first.
    ASSERT_FALSE(machine->Events().empty());
    EXPECT_EQ(machine->Events().back(), "tone 500 10");
}

}  // namespace
}  // namespace tb
