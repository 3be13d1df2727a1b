/*
 * Feeds scripted keys to the keyboard unit and checks both the key state and what the idle work
 * leaves on the status line. Type queues the script, GetKey or ReadYesNo consumes it, and the
 * screen is then read back cell by cell. Cells counts rows and columns from 1, as GotoWin does,
 * while AttrAt and CharAt count from 0, so column 58 of row 23 is (22, 57) there.
 */
#include "screen/keyboard.h"

#include <string>

#include "input/dates.h"
#include "support/machine_fixture.h"

namespace tb {
namespace {

class KeyboardTest : public testing::MachineFixture {
  protected:
    void SetUp() override {
        MachineFixture::SetUp();
        // The line, Caps and Scroll colours come out as 4, 6 and 143, so an attribute tells which
        // of them drew a cell.
        SetColourScheme({7, 15, 4, 143, 5, 6, 0x70, 0x70}, false);
    }

    // 21 December 1989 was a Thursday, day 4 counting from Sunday as 0.
    platform::DateTime At(uint8_t hour, uint8_t minute) {
        platform::DateTime time;
        time.Year = 1989;
        time.Month = 12;
        time.Day = 21;
        time.DayOfWeek = 4;
        time.Hour = hour;
        time.Minute = minute;
        return time;
    }
};

TEST_F(KeyboardTest, KeysBecomeCodesWithTheirDerivedFacts) {
    struct Case {
        const char* Script;
        uint8_t Key;
        bool Extended;
        bool IsDigit;
        uint8_t UpKey;
    };
    // Covers plain characters, control codes and extended keys, among them Ctrl-PgUp, whose code
    // is its bare scan code.
    const Case cases[] = {
        {"a", 0x61, false, false, 'A'},        {"7", '7', false, true, '7'},
        {"Z", 'Z', false, false, 'Z'},         {"{Up}", 0xC8, true, false, 0xC8},
        {"{F1}", 0xBB, true, false, 0xBB},     {"{F10}", 0xC4, true, false, 0xC4},
        {"{S-F1}", 0xD4, true, false, 0xD4},   {"{C-PgUp}", 0x84, true, false, 0x84},
        {"{C-Home}", 0xF7, true, false, 0xF7}, {"{Del}", 0xD3, true, false, 0xD3},
        {"{Break}", 3, false, false, 3},       {"{Esc}", 27, false, false, 27},
        {"{C-P}", 16, false, false, 16},
    };
    for (const Case& c : cases) {
        Type(c.Script);
        GetKey();
        EXPECT_EQ(Keyboard.Key, c.Key) << c.Script;
        EXPECT_EQ(Keyboard.Extended, c.Extended) << c.Script;
        EXPECT_EQ(Keyboard.IsDigit, c.IsDigit) << c.Script;
        EXPECT_EQ(Keyboard.UpKey, c.UpKey) << c.Script;
    }
    Type("7");
    GetKey();
    EXPECT_EQ(Keyboard.DigitValue, 7);
}

TEST_F(KeyboardTest, ClockShowsDayDateAndTwelveHourTime) {
    struct Case {
        uint8_t Hour;
        uint8_t Minute;
        std::string Text;
    };
    // Midnight and noon both show 12, and a one-digit hour is padded, so each text fills 21 cells.
    const Case cases[] = {
        {15, 7, "Thu 21/Dec/89  3:07pm"},  {0, 5, "Thu 21/Dec/89 12:05am"},
        {12, 30, "Thu 21/Dec/89 12:30pm"}, {13, 7, "Thu 21/Dec/89  1:07pm"},
        {11, 59, "Thu 21/Dec/89 11:59am"},
    };
    KeyHookUnit.ClockOn = true;
    for (const Case& c : cases) {
        machine->SetClock(At(c.Hour, c.Minute));
        Type("x");
        GetKey();
        EXPECT_EQ(Cells(23, 58, 21), c.Text);
        for (int col = 57; col < 78; ++col) ASSERT_EQ(AttrAt(22, col), 0x70);
    }
}

TEST_F(KeyboardTest, IdleDrawingKeepsThePromptsCursor) {
    KeyHookUnit.ClockOn = true;
    PushWindow(MessageWindow);
    GotoWin(5, 2);
    SetCursorShape(LargeCursor);
    Type("x");
    GetKey();
    EXPECT_EQ(machine->CursorRow(), 24);
    EXPECT_EQ(machine->CursorCol(), 4);
    EXPECT_EQ(VideoLayer.CursorShape, LargeCursor);
    EXPECT_EQ(VideoLayer.CurrentWindow, MessageWindow);
}

TEST_F(KeyboardTest, ClockIsErasedOnceSwitchedOff) {
    KeyHookUnit.ClockOn = true;
    Type("x");
    GetKey();
    EXPECT_EQ(Cells(23, 58, 3), "Thu");
    KeyHookUnit.ClockOn = false;
    // IdleStep is called directly, so no key is needed; the clock still counts as shown, which is
    // what triggers the erasing.
    IdleStep();
    EXPECT_EQ(Cells(23, 58, 21), std::string(21, '\xCD'));
    EXPECT_EQ(AttrAt(22, 57), 4);
}

TEST_F(KeyboardTest, NothingAtTheClockWhileItIsOff) {
    IdleStep();
    // A 0 means the cell was never written, not even with a double line.
    EXPECT_EQ(CharAt(22, 57), 0);
}

TEST_F(KeyboardTest, LockIndicatorsFollowTheFlags) {
    // The first GetKey stops at x with Caps and Scroll on; the second meets Caps again, which
    // turns it off, before y.
    Type("{Caps}{Scroll}x{Caps}y");
    GetKey();
    EXPECT_EQ(Cells(23, 39, 4), "Caps");
    EXPECT_EQ(AttrAt(22, 38), 6);
    EXPECT_EQ(Cells(23, 47, 3), std::string(3, '\xCD'));
    EXPECT_EQ(Cells(23, 52, 6), "Scroll");
    EXPECT_EQ(AttrAt(22, 51), 143);
    EXPECT_TRUE(Keyboard.ScrollLockOn);
    GetKey();
    EXPECT_EQ(Cells(23, 39, 4), std::string(4, '\xCD'));
    EXPECT_EQ(AttrAt(22, 38), 4);
    // "Caps" covers columns 38 to 41 counted from 0, so 42 shows whether the blank ran past the
    // word.
    EXPECT_EQ(CharAt(22, 42), 0) << "only as many lines as the indicator has letters";
}

// Stands in the key hook as a reader without hot keys, since ReadYesNo reads only through the
// hook.
void ReadPlainKey() {
    GetKey();
}

TEST_F(KeyboardTest, YesNoIgnoresOtherKeys) {
    KeyHookUnit.KeyHook = ReadPlainKey;
    struct Case {
        const char* Script;
        bool Result;
        uint8_t Key;
    };
    // A lower-case y must come back as Y, and Esc must end the loop with false while Key still
    // says Esc.
    const Case cases[] = {{"xq1y", true, 'Y'}, {"{Enter}N", false, 'N'}, {"a{Esc}", false, 27}};
    for (const Case& c : cases) {
        Type(c.Script);
        EXPECT_EQ(ReadYesNo(), c.Result) << c.Script;
        EXPECT_EQ(Keyboard.Key, c.Key) << c.Script;
    }
}

}  // namespace
}  // namespace tb
