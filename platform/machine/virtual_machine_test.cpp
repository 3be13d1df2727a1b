/*
 * Tests the script parser and the in-memory machine through their public methods. The parser tests
 * compare strokes, toggles and log names and check that a bad script adds nothing. The fixture
 * loads a script with Type and pokes cells with SetCell; its tests then follow the order of
 * KeyWaiting, IdleWait and ReadKey, the clock, the ways a run ends, and the screen as text.
 * OnKeysExhausted is replaced by a counter where a test must outlive an empty script.
 */
#include "platform/machine/virtual_machine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace tb::platform {
namespace {

ScriptKey ParseOne(const std::string& script) {
    std::vector<ScriptKey> keys;
    std::string error;
    EXPECT_TRUE(ParseKeyScript(script, keys, error)) << script << ": " << error;
    EXPECT_EQ(keys.size(), 1u) << script;
    // The EXPECT checks above do not stop the function, so an empty result needs its own answer
    // before front() is called.
    return keys.empty() ? ScriptKey{} : keys.front();
}

TEST(ParseKeyScriptTest, EachNotationGivesItsPcKey) {
    struct Case {
        const char* Script;
        uint8_t Char;
        uint8_t Scan;
        uint8_t Toggle;
        const char* Name;
    };
    // Name differs from the script where the log has its own spelling, as for the space, {x41} and
    // {x0d}. {x00} has neither character, scan code nor toggle, yet it is a key to type, because
    // only ToggleFlags makes an entry a lock key.
    const Case cases[] = {
        {"a", 'a', 0, 0, "a"},
        {"}", '}', 0, 0, "}"},
        {" ", ' ', 0, 0, "{x20}"},
        {"{Enter}", 13, 0, 0, "{Enter}"},
        {"{Esc}", 27, 0, 0, "{Esc}"},
        {"{BS}", 8, 0, 0, "{BS}"},
        {"{Tab}", 9, 0, 0, "{Tab}"},
        {"{Home}", 0, 0x47, 0, "{Home}"},
        {"{Up}", 0, 0x48, 0, "{Up}"},
        {"{PgUp}", 0, 0x49, 0, "{PgUp}"},
        {"{Left}", 0, 0x4B, 0, "{Left}"},
        {"{Right}", 0, 0x4D, 0, "{Right}"},
        {"{End}", 0, 0x4F, 0, "{End}"},
        {"{Down}", 0, 0x50, 0, "{Down}"},
        {"{PgDn}", 0, 0x51, 0, "{PgDn}"},
        {"{Ins}", 0, 0x52, 0, "{Ins}"},
        {"{Del}", 0, 0x53, 0, "{Del}"},
        {"{F1}", 0, 0x3B, 0, "{F1}"},
        {"{F5}", 0, 0x3F, 0, "{F5}"},
        {"{F10}", 0, 0x44, 0, "{F10}"},
        {"{S-F1}", 0, 0x54, 0, "{S-F1}"},
        {"{C-Left}", 0, 0x73, 0, "{C-Left}"},
        {"{C-Right}", 0, 0x74, 0, "{C-Right}"},
        {"{C-End}", 0, 0x75, 0, "{C-End}"},
        {"{C-PgDn}", 0, 0x76, 0, "{C-PgDn}"},
        {"{C-Home}", 0, 0x77, 0, "{C-Home}"},
        {"{C-PgUp}", 0, 0x84, 0, "{C-PgUp}"},
        {"{C-A}", 1, 0, 0, "{C-A}"},
        {"{C-P}", 16, 0, 0, "{C-P}"},
        {"{C-Z}", 26, 0, 0, "{C-Z}"},
        {"{Break}", 3, 0, 0, "{Break}"},
        {"{x7B}", '{', 0, 0, "{x7B}"},
        {"{x41}", 'A', 0, 0, "A"},
        {"{x0d}", 13, 0, 0, "{x0D}"},
        {"{x00}", 0, 0, 0, "{x00}"},
        {"{xFF}", 255, 0, 0, "{xFF}"},
        {"{Caps}", 0, 0, CapsLockFlag, "{Caps}"},
        {"{Num}", 0, 0, NumLockFlag, "{Num}"},
        {"{Scroll}", 0, 0, ScrollLockFlag, "{Scroll}"},
    };
    for (const Case& c : cases) {
        ScriptKey key = ParseOne(c.Script);
        EXPECT_EQ(key.Stroke.Char, c.Char) << c.Script;
        EXPECT_EQ(key.Stroke.Scan, c.Scan) << c.Script;
        EXPECT_EQ(key.ToggleFlags, c.Toggle) << c.Script;
        EXPECT_EQ(key.Name, c.Name) << c.Script;
    }
}

TEST(ParseKeyScriptTest, ScriptIsReadInOrderAndAppended) {
    std::vector<ScriptKey> keys;
    std::string error;
    ASSERT_TRUE(ParseKeyScript("1{x7B}", keys, error)) << error;
    // The first "}" ends {Num}, and the second is a key of its own.
    ASSERT_TRUE(ParseKeyScript("{Enter}x{Num}}", keys, error)) << error;
    std::vector<std::string> names;
    for (const ScriptKey& key : keys) names.push_back(key.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"1", "{x7B}", "{Enter}", "x", "{Num}", "}"}));
}

TEST(ParseKeyScriptTest, BadScriptsAreRejectedWithoutChangingTheKeys) {
    struct Case {
        std::string Script;
        std::string InError;
    };
    // Names are case-sensitive, so {enter} and {C-a} fail. {x7} and {x123} fail on length, as the
    // hex form needs exactly two digits. The last rows hold raw bytes outside printable ASCII, and
    // the error must name the first of them.
    const std::vector<Case> cases = {
        {"ab{Foo}", "{Foo}"}, {"{enter}", "{enter}"}, {"{F11}", "{F11}"},      {"{F0}", "{F0}"},
        {"{C-1}", "{C-1}"},   {"{C-a}", "{C-a}"},     {"{x7}", "{x7}"},        {"{xG0}", "{xG0}"},
        {"{x123}", "{x123}"}, {"{}", "{}"},           {"a{Enter", "unclosed"}, {"a\tb", "0x09"},
        {"\xC3\xA9", "0xC3"}, {"x\n", "0x0A"},
    };
    for (const Case& c : cases) {
        // One entry to start with, so that the size shows both a script partly appended, such as
        // the "ab" before {Foo}, and a list that was cleared.
        std::vector<ScriptKey> keys(1);
        std::string error;
        EXPECT_FALSE(ParseKeyScript(c.Script, keys, error)) << c.Script;
        EXPECT_NE(error.find(c.InError), std::string::npos) << c.Script << ": " << error;
        EXPECT_EQ(keys.size(), 1u) << c.Script;
    }
}

class VirtualMachineTest : public ::testing::Test {
  protected:
    // A failed ASSERT leaves only this helper; the calling test goes on, with no new keys set.
    void Type(const std::string& script) {
        std::vector<ScriptKey> keys;
        std::string error;
        ASSERT_TRUE(ParseKeyScript(script, keys, error)) << error;
        machine.SetKeys(std::move(keys));
    }

    void SetCell(int row, int col, uint8_t ch, uint8_t attr) {
        machine.CellsToWrite()[(row * ScreenCols + col) * 2] = ch;
        machine.CellsToWrite()[(row * ScreenCols + col) * 2 + 1] = attr;
    }

    VirtualMachine machine;
    int exhausted = 0;
};

// Follows the calls of a program's idle loop: each false from KeyWaiting is answered by one
// IdleWait.
TEST_F(VirtualMachineTest, LockToggleGivesAnIdlePassBeforeTheNextKey) {
    machine.OnKeysExhausted = [this] { ++exhausted; };
    Type("{Caps}{Num}a{Caps}");
    EXPECT_FALSE(machine.KeyWaiting());
    EXPECT_EQ(machine.KeyboardFlags(), CapsLockFlag);
    machine.IdleWait();
    // The second toggle waits for its own call, so the program can show Caps Lock alone before Num
    // Lock joins it.
    EXPECT_FALSE(machine.KeyWaiting());
    EXPECT_EQ(machine.KeyboardFlags(), CapsLockFlag | NumLockFlag);
    machine.IdleWait();
    EXPECT_TRUE(machine.KeyWaiting());
    EXPECT_EQ(machine.ReadKey().Char, 'a');
    EXPECT_FALSE(machine.KeyWaiting()) << "the trailing toggle";
    // The second {Caps} switched Caps Lock off again, which leaves Num Lock.
    EXPECT_EQ(machine.KeyboardFlags(), NumLockFlag);
    machine.IdleWait();
    EXPECT_EQ(exhausted, 0) << "the program still gets to show the last toggle";
    // Nothing is left to toggle now, so no pass is owed and the next IdleWait reaches the hook.
    EXPECT_FALSE(machine.KeyWaiting());
    machine.IdleWait();
    EXPECT_EQ(exhausted, 1);
    // Toggles leave no event; the log holds typed keys.
    EXPECT_EQ(machine.Events(), (std::vector<std::string>{"key a"}));
}

TEST_F(VirtualMachineTest, ReadKeyPassesOverTogglesAndLogsEachKey) {
    // Scroll Lock starts on, so {Scroll} switches it off and {Caps} is the one flag left after the
    // first ReadKey, which passes over both toggles.
    machine.SetKeyboardFlags(ScrollLockFlag);
    Type("{Scroll}{Caps}{F1} {x7B}");
    KeyStroke f1 = machine.ReadKey();
    EXPECT_EQ(f1.Char, 0);
    EXPECT_EQ(f1.Scan, 0x3B);
    EXPECT_EQ(machine.KeyboardFlags(), CapsLockFlag);
    EXPECT_EQ(machine.ReadKey().Char, ' ');
    EXPECT_EQ(machine.ReadKey().Char, '{');
    EXPECT_EQ(machine.Events(), (std::vector<std::string>{"key {F1}", "key {x20}", "key {x7B}"}));
}

TEST_F(VirtualMachineTest, IdleWaitEndsTheRunOnlyWhenNoKeysAreLeft) {
    machine.OnKeysExhausted = [this] { ++exhausted; };
    Type("q");
    // With a key still in the script IdleWait returns at once and the hook stays uncalled.
    machine.IdleWait();
    EXPECT_EQ(exhausted, 0);
    machine.ReadKey();
    machine.IdleWait();
    EXPECT_EQ(exhausted, 1);
}

TEST_F(VirtualMachineTest, WithoutAHookAnEmptyScriptEndsTheProcessWithThree) {
    // The statement runs in a child process, and the text is matched against what that child
    // writes to stderr.
    EXPECT_EXIT(machine.IdleWait(), ::testing::ExitedWithCode(3), "none left");
}

TEST_F(VirtualMachineTest, ExitLogsTheCodeBeforeTheHookAndEndsWithIt) {
    // Printing the last event from inside the hook proves the order: it can say "exit 7" only if
    // the log was written first. The hook returns, so the exit code comes from Exit itself.
    machine.OnExit = [this](int code) {
        std::fprintf(stderr, "%s in hook %d\n", machine.Events().back().c_str(), code);
    };
    EXPECT_EXIT(machine.Exit(7), ::testing::ExitedWithCode(7), "exit 7 in hook 7");
}

TEST_F(VirtualMachineTest, ClockMovesOnlyByWaitsAndTones) {
    DateTime start;
    start.Year = 1989;
    start.Month = 12;
    start.Day = 21;
    start.DayOfWeek = 0;  // wrong on purpose: the weekday comes from the date
    start.Hour = 15;
    start.Minute = 7;
    machine.SetClock(start);
    Type("x");
    // Polling and idling with a key waiting must cost no time, so the clock still reads 15:07:00
    // after a thousand passes.
    for (int i = 0; i < 1000; ++i) {
        machine.KeyWaiting();
        machine.IdleWait();
    }
    DateTime now = machine.Now();
    EXPECT_EQ(now.DayOfWeek, 4);
    EXPECT_EQ(now.Hour, 15);
    EXPECT_EQ(now.Minute, 7);
    EXPECT_EQ(now.Second, 0);
    // One millisecond short of a minute: 59999 / 1000 is 59, and the tone of 1 ms below completes
    // the 60000 that turn 15:07 into 15:08.
    machine.Wait(59999);
    EXPECT_EQ(machine.Now().Minute, 7);
    EXPECT_EQ(machine.Now().Second, 59);
    machine.Tone(440, 1);
    EXPECT_EQ(machine.Now().Minute, 8);
    EXPECT_EQ(machine.Now().Second, 0);
    EXPECT_EQ(machine.Events(), (std::vector<std::string>{"wait 59999", "tone 440 1"}));
}

TEST_F(VirtualMachineTest, ClockCrossesMidnightIntoTheRightDate) {
    struct Case {
        uint16_t Year;
        uint8_t Month;
        uint8_t Day;
        uint32_t Minutes;  // waited from 23:59
        uint16_t ToYear;
        uint8_t ToMonth;
        uint8_t ToDay;
        uint8_t ToWeekday;
        uint8_t ToHour;
        uint8_t ToMinute;
    };
    // Covers the year's end, leap days in 1988 and 2000 but none in 1989 and 1900, and a wait of
    // no minutes. The long row waits 40 days and a minute: from 20 December 23:59 the minute leads
    // to the 21st at 0:00, and 40 days later it is 30 January.
    const Case cases[] = {
        {1989, 12, 31, 1, 1990, 1, 1, 1, 0, 0}, {1988, 2, 28, 1, 1988, 2, 29, 1, 0, 0},
        {1989, 2, 28, 1, 1989, 3, 1, 3, 0, 0},  {1900, 2, 28, 1, 1900, 3, 1, 4, 0, 0},
        {2000, 2, 28, 1, 2000, 2, 29, 2, 0, 0}, {1989, 12, 20, 40 * 1440 + 1, 1990, 1, 30, 2, 0, 0},
        {1989, 6, 30, 61, 1989, 7, 1, 6, 1, 0}, {1989, 6, 30, 0, 1989, 6, 30, 5, 23, 59},
    };
    for (const Case& c : cases) {
        DateTime start;
        start.Year = c.Year;
        start.Month = c.Month;
        start.Day = c.Day;
        start.Hour = 23;
        start.Minute = 59;
        machine.SetClock(start);
        // Wait takes 16 bits, at most 65535 ms, so long spans are made of single minutes.
        for (uint32_t minute = 0; minute < c.Minutes; ++minute) machine.Wait(60000);
        DateTime now = machine.Now();
        std::string at = std::to_string(c.Year) + "-" + std::to_string(c.Month) + "-" +
                         std::to_string(c.Day) + " +" + std::to_string(c.Minutes) + "min";
        EXPECT_EQ(now.Year, c.ToYear) << at;
        EXPECT_EQ(now.Month, c.ToMonth) << at;
        EXPECT_EQ(now.Day, c.ToDay) << at;
        EXPECT_EQ(now.DayOfWeek, c.ToWeekday) << at;
        EXPECT_EQ(now.Hour, c.ToHour) << at;
        EXPECT_EQ(now.Minute, c.ToMinute) << at;
    }
}

TEST_F(VirtualMachineTest, ScreenTextShowsCodePageGlyphsWithZeroAndFfBlank) {
    // Zero bytes everywhere first, so that what the test does not set must come out as blanks.
    for (int row = 0; row < ScreenRows; ++row) {
        for (int col = 0; col < ScreenCols; ++col) SetCell(row, col, 0, 0);
    }
    const uint8_t cells[] = {'A', 0x00, 0xFF, 0xCD, 0xC9, 0xB3, 0x01, 0x7F, 0x82, 0xE1, 0xFE};
    for (int col = 0; col < static_cast<int>(sizeof cells); ++col) SetCell(3, col, cells[col], 7);
    SetCell(24, 79, 0xBC, 7);

    // Eleven cells are set, which leaves 80 - 11 = 69 blanks; the 0x00 and 0xFF after the A are
    // the two spaces.
    EXPECT_EQ(machine.Row(3), "A  ═╔│☺⌂éß■" + std::string(69, ' '));
    EXPECT_EQ(machine.Row(24), std::string(79, ' ') + "╝");
    EXPECT_EQ(machine.Row(-1), "");
    EXPECT_EQ(machine.Row(25), "");
    std::string expected;
    for (int row = 0; row < ScreenRows; ++row) expected += machine.Row(row) + "\n";
    EXPECT_EQ(machine.ScreenText(), expected);
    // Row 0 is blank and so one byte per character: 80 spaces and the line end.
    EXPECT_EQ(machine.ScreenText().substr(0, 81), std::string(80, ' ') + "\n");
}

TEST_F(VirtualMachineTest, AttributeTextIsTwoUpperCaseHexDigitsPerCell) {
    SetCell(0, 0, 'x', 0x1F);
    SetCell(0, 1, 'x', 0x8F);
    SetCell(24, 79, 'x', 0x70);
    std::string text = machine.AttributeText();
    // A line is 80 cells of two digits and a line end, 161 bytes, so row 24 starts at 24 * 161.
    ASSERT_EQ(text.size(), 25u * 161u);
    for (int row = 0; row < ScreenRows; ++row) EXPECT_EQ(text[row * 161 + 160], '\n') << row;
    EXPECT_EQ(text.substr(0, 6), "1F8F00");
    // Column 78 starts at 78 * 2 = 156, so these five bytes are the last two cells, the untouched
    // 00 and the 70 just set, then the line end.
    EXPECT_EQ(text.substr(24 * 161 + 156, 5), "0070\n");
}

}  // namespace
}  // namespace tb::platform
