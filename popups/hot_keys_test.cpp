/*
 * Feeds typed keys to the hot-key reader and checks which key it hands back, what the tools did
 * meanwhile and whether the screen returned to what it was. Read queues a script and calls the
 * reader directly, while waits inside an opened tool reach the same reader through KeyHook, so hot
 * keys are tried there too and the open-tool flags matter. HotKeysTest covers keys, the calculator
 * and window moves; HotKeyToolsTest adds a drive and a hook that notes two screen rows at each
 * wait of a tool.
 */
#include "popups/hot_keys.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "input/dates.h"
#include "input/prompted_input.h"
#include "layouts/config_record.h"
#include "popups/amount_entry.h"
#include "popups/calculator.h"
#include "popups/help_viewer.h"
#include "popups/layout_tables.h"
#include "popups/printer_setup.h"
#include "screen/key_hook.h"
#include "screen/keyboard.h"
#include "screen/message_lines.h"
#include "screen/video.h"
#include "support/machine_fixture.h"
#include "support/screen_state.h"
#include "support/temp_drive.h"

namespace tb {
namespace {

class HotKeysTest : public testing::MachineFixture {
  protected:
    void SetUp() override {
        MachineFixture::SetUp();
        InitKeyboard();
        InitCalculator();
        InitHelp();
        KeyHookUnit.KeyHook = ReadKeyWithHotKeys;
        MessageLines.CurrentTopic = 0;
        // A script that is too short fails the test and gets an Esc, so that an open tool can
        // close; after 20 of these the run is aborted.
        machine->OnKeysExhausted = [this] {
            ADD_FAILURE() << "an unexpected wait for a key";
            if (++unexpectedWaits > 20) std::abort();
            Type("{Esc}");
        };
        // The status line as the run has it, with its topic title and lock
        // indicators, before a test compares screens.
        SetColourScheme(DefaultColourScheme, true);
        DrawTopicTitle();
        Type("z");
        // Takes the z out of the queue again, so each test starts with no key pending.
        GetKey();
    }

    // The script should end with the key that the reader is to return: keys behind it would stay
    // queued for the next read.
    void Read(const std::string& keys) {
        Type(keys);
        ReadKeyWithHotKeys();
    }

    int unexpectedWaits = 0;
};

// Keys that the reader hands back to its caller unchanged: each tool is
// closed to its own topic, help to no topic and to itself.
TEST_F(HotKeysTest, AToolKeyWhoseToolCannotOpenIsReturned) {
    struct Case {
        const char* Keys;
        uint16_t Topic;
        bool HelpOpen;
        bool CalculatorOpen;
        uint8_t Expected;
    };
    // F9 is refused on topic 1 and Shift-F1 on topic 27, the tools' own topics; F1 needs a topic
    // other than 0. With help open, F10 and F9 are both passed through on topic 5, where they
    // would otherwise open.
    const Case cases[] = {
        {"{F1}", 0, false, false, Keys::F1},  {"{F10}", 5, false, true, Keys::F10},
        {"{F9}", 1, false, false, 0xC3},      {"{S-F1}", 27, false, false, Keys::ShiftF1},
        {"{F10}", 5, true, false, Keys::F10}, {"{F9}", 5, true, false, 0xC3},
        {"{Up}", 5, false, false, Keys::Up},  {"x", 5, false, false, 'x'},
    };
    for (const Case& c : cases) {
        MessageLines.CurrentTopic = c.Topic;
        // The flags are set by hand to pose as an open tool, without opening one.
        HelpViewer.HelpActive = c.HelpOpen;
        AmountEntry.CalculatorActive = c.CalculatorOpen;
        const auto before = machine->Cells();
        Read(c.Keys);
        EXPECT_EQ(Keyboard.Key, c.Expected) << c.Keys << " topic " << c.Topic;
        EXPECT_EQ(machine->Cells(), before) << c.Keys << " opened something";
    }
    // Both flags are shared state and would keep the tools shut in later tests.
    HelpViewer.HelpActive = false;
    AmountEntry.CalculatorActive = false;
}

TEST_F(HotKeysTest, TheCalculatorOpensAndTheWaitGoesOn) {
    BuildCalculatorWindows(0x70, 0x07, 25, 8);
    const auto before = machine->Cells();
    // F10 is consumed, the calculator takes the keys up to Esc, and x is the first key that
    // reaches the caller.
    Read("{F10}5+3={Esc}x");
    EXPECT_EQ(Keyboard.Key, 'x');
    // The result is still in the register after the calculator has closed.
    EXPECT_EQ(Real6ToFixed(AmountEntry.Registers[0], 2), "8.00");
    EXPECT_EQ(machine->Cells(), before) << "the screen under the calculator comes back";
    EXPECT_FALSE(AmountEntry.CalculatorActive);
}

TEST_F(HotKeysTest, ScrollLockTurnsDigitsIntoArrows) {
    machine->SetKeyboardFlags(platform::ScrollLockFlag);
    // In a movable window the arrows would be consumed by the move and not come back to the
    // caller.
    testing::SetScreenState(VideoLayer.CurrentWindow, WorkAreaWindow);  // not a movable window
    struct Case {
        const char* Keys;
        uint8_t Expected;
    };
    // 5 stands on no arrow and stays a digit; a real arrow key passes unchanged.
    const Case cases[] = {{"8", Keys::Up},    {"2", Keys::Down}, {"4", Keys::Left},
                          {"6", Keys::Right}, {"5", '5'},        {"{Up}", Keys::Up}};
    for (const Case& c : cases) {
        Read(c.Keys);
        EXPECT_EQ(Keyboard.Key, c.Expected) << c.Keys;
    }
    // Only Key changes: the rest still describes the digit.
    Read("8");
    EXPECT_EQ(Keyboard.UpKey, '8');
    EXPECT_TRUE(Keyboard.IsDigit);
    EXPECT_EQ(Keyboard.DigitValue, 8);
    EXPECT_FALSE(Keyboard.Extended);

    // The lock is looked at for each key, so the same digit is plain again as soon as it is off.
    machine->SetKeyboardFlags(0);
    Read("8");
    EXPECT_EQ(Keyboard.Key, '8');
}

// The amount entry takes a digit that the reader turned into an arrow as
// the digit: the number entered is the one typed.
TEST_F(HotKeysTest, ScrollLockKeepsTheDigitsOfAnAmountEntry) {
    machine->SetKeyboardFlags(platform::ScrollLockFlag);
    testing::SetScreenState(VideoLayer.CurrentWindow, WorkAreaWindow);
    // In 1988 only the last two digits become arrows, in 2468 all four do, and 8 alone starts the
    // entry with an arrow.
    for (const auto& [keys, expected] : std::initializer_list<std::pair<const char*, int16_t>>{
             {"1988{Enter}", 1988}, {"2468{Enter}", 2468}, {"8{Enter}", 8}}) {
        // Differs from each expected value, so an entry that changed nothing would fail.
        int16_t year = 1989;
        Type(keys);
        PromptInteger(year, "", "Enter Fiscal Year: ");
        EXPECT_EQ(year, expected) << keys;
        EXPECT_EQ(Keyboard.Key, Keys::Enter) << keys;
    }
}

TEST_F(HotKeysTest, ScrollLockMovesAMovableWindowAndWaitsOn) {
    machine->SetKeyboardFlags(platform::ScrollLockFlag);
    for (int i = 0; i < ConfigColourCount; ++i)
        ConfigUnit.Config.ColourAttributes[i] = uint8_t(0x40 + i);
    SetWindowRect(SearchCriteriaWindow, {15, 14, 0, 0});
    BuildLayoutTables();
    // Cleared after the set-up, so that the flag found below comes from the move.
    ConfigUnit.ConfigChanged = false;
    PushWindow(SearchCriteriaWindow);
    // With the lock on, 8 acts as Up and takes Top from 14 to 13, and Left takes Left from 15 to
    // 14. Both are consumed, and x ends the read.
    Read("8{Left}x");
    EXPECT_EQ(Keyboard.Key, 'x');
    EXPECT_EQ(VideoLayer.WindowTable[SearchCriteriaWindow].Left, 14);
    EXPECT_EQ(VideoLayer.WindowTable[SearchCriteriaWindow].Top, 13);
    EXPECT_TRUE(ConfigUnit.ConfigChanged);
    PopWindow();
}

// Screen rows 5 and 23 at each wait for a key of the tools opened from the
// reader; the reader itself stays in the hook.
std::vector<std::string> WaitRows;

// Adds what the tools need to really open. Its hook replaces the plain one from the base SetUp, so
// it must be set afterwards; the outermost wait is not noted, since Read does not go through the
// hook.
class HotKeyToolsTest : public HotKeysTest {
  protected:
    void SetUp() override {
        HotKeysTest::SetUp();
        drive = std::make_unique<testing::TempDrive>("hot_keys");
        InitCalendar();
        BuildPrinterSetupWindow();
        // An all-zero date makes the next F9 start on today's date, whatever an earlier test
        // picked.
        HotKeys.HotKeyDate = Date5{};
        KeyHookUnit.KeyHook = [] {
            // The lambda captures nothing, so it gets the fixture's machine from TheMachine. The
            // rows are noted before the read, while the tool's screen is still up.
            auto& vm = static_cast<platform::VirtualMachine&>(platform::TheMachine());
            WaitRows.push_back(vm.Row(4) + "|" + vm.Row(22));
            ReadKeyWithHotKeys();
        };
        WaitRows.clear();
    }

    bool SomeWaitShows(const std::string& text) const {
        for (const std::string& rows : WaitRows) {
            if (rows.find(text) != std::string::npos) return true;
        }
        return false;
    }

    std::unique_ptr<testing::TempDrive> drive;
};

TEST_F(HotKeyToolsTest, HelpOpensOnTheCurrentTopicAndTheWaitGoesOn) {
    // A help file whose topic 29 has one page in record 2.
    std::string file(128, '\0');
    // Topic 29 has its entry at byte 56; the high byte stays 0, which gives record 2.
    file[2 * (29 - 1)] = 2;
    const std::string text = "Pick a module by its letter\xFF";
    // The three header bytes are L, here 28, as low and high byte, then 1 for the last page.
    std::string page = std::string(1, static_cast<char>(text.size())) + '\0' + '\1' + text;
    page.resize(64, '\0');
    drive->WriteHost(".HLP", file + page);
    MessageLines.CurrentTopic = 29;
    const auto before = machine->Cells();
    // F10 arrives while help is open and is passed to the viewer, which stays on its page; Esc
    // closes it and x is returned.
    Read("{F1}{F10}{Esc}x");
    EXPECT_EQ(Keyboard.Key, 'x');
    EXPECT_TRUE(SomeWaitShows("Pick a module by its letter"));
    EXPECT_FALSE(AmountEntry.CalculatorActive) << "F10 inside help is no hot key";
    EXPECT_EQ(machine->Cells(), before);
}

TEST_F(HotKeyToolsTest, DatePickerStartsOnTodayAndKeepsThePickedDate) {
    MessageLines.CurrentTopic = 5;
    // One step right of today, 21 December 1989 on this machine, is the 22nd, a Friday (5).
    Read("{F9}{Right}{Enter}x");
    EXPECT_EQ(Keyboard.Key, 'x');
    EXPECT_EQ(HotKeys.HotKeyDate.Year.Get(), 1989);
    EXPECT_EQ(HotKeys.HotKeyDate.Month, 12);
    EXPECT_EQ(HotKeys.HotKeyDate.Day, 22);
    EXPECT_EQ(HotKeys.HotKeyDate.DayOfWeek, 5);
    Read("{F9}{Left}{Left}{Enter}x");
    // Two steps back from the 22nd give the 20th; starting from today again would give the 19th.
    EXPECT_EQ(HotKeys.HotKeyDate.Day, 20) << "the next pick starts on the date picked last";
}

TEST_F(HotKeyToolsTest, PrinterSetUpReturnsABlankToThePhoneDirectory) {
    MessageLines.CurrentTopic = 19;
    // No key follows the Esc, so a reader that went on waiting would run into OnKeysExhausted and
    // fail the test.
    Read("{S-F1}{Esc}");
    EXPECT_EQ(Keyboard.Key, ' ') << "no further key is read";
    EXPECT_TRUE(SomeWaitShows("A) Printer File Name"));
    EXPECT_EQ(MessageLines.CurrentTopic, 19);

    MessageLines.CurrentTopic = 5;
    // On another topic the wait goes on after the set-up, so the script needs the x.
    Read("{S-F1}{Esc}x");
    EXPECT_EQ(Keyboard.Key, 'x');
}

}  // namespace
}  // namespace tb
