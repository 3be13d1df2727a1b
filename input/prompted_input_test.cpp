/*
 * Runs PromptInteger with typed keys on a virtual machine and checks the stored number, the key
 * that ended the entry and the screen. A key hook records the message rows, colours and cursor at
 * the first key read, because both rows are blank again when the call returns. The keys have to be
 * typed before the call, which returns only once the entry has ended.
 */
#include "input/prompted_input.h"

#include <string>
#include <vector>

#include "screen/key_hook.h"
#include "screen/keyboard.h"
#include "screen/message_lines.h"
#include "screen/video.h"
#include "support/machine_fixture.h"

namespace tb {
namespace {

// The message lines and the cursor as they stood when the first key was read.
struct FirstKeyView {
    bool Taken = false;
    std::string Line1;
    std::string Line2;
    uint8_t CursorCol = 0;
    uint8_t Line2Attrs[80]{};
};
FirstKeyView FirstKey;
// The hook captures nothing, so it reaches the machine through this pointer, which SetUp renews
// before each test.
platform::VirtualMachine* Screen = nullptr;

class PromptIntegerTest : public testing::MachineFixture {
  protected:
    void SetUp() override {
        MachineFixture::SetUp();
        Screen = machine.get();
        FirstKey = {};
        KeyHookUnit.KeyHook = [] {
            if (!FirstKey.Taken) {
                FirstKey.Taken = true;
                FirstKey.Line1 = Screen->Row(23);
                FirstKey.Line2 = Screen->Row(24);
                FirstKey.CursorCol = Screen->CursorCol();
                for (int col = 0; col < 80; ++col) {
                    // A cell is a character byte and then its attribute byte, hence the + 1:
                    // column 19 of row 24, counted from 0, is cell 1939 with its attribute at byte
                    // 3879.
                    FirstKey.Line2Attrs[col] = Screen->Cells()[(24 * 80 + col) * 2 + 1];
                }
            }
            GetKey();
        };
        // PromptInteger must leave this window current again after popping its own.
        PushWindow(WorkAreaWindow);
    }
};

const std::string FiscalYearPrompt = "Enter Fiscal Year: ";

TEST_F(PromptIntegerTest, TypedNumberIsStoredUnlessEscEndsTheEntry) {
    struct Case {
        std::string Keys;
        int16_t Result;
        uint8_t EndKey;
    };
    const std::vector<Case> cases = {
        {"1990{Enter}", 1990, Keys::Enter},
        {"{Enter}", 1989, Keys::Enter},
        {"1990{Esc}", 1989, Keys::Esc},
        {"{Esc}", 1989, Keys::Esc},
        {"12345{Enter}", 12345, Keys::Enter},
        // Beyond int16 only the low 16 bits remain: 40000 - 65536.
        {"40000{Enter}", -25536, Keys::Enter},
        // Backspace first edits the digits of the value shown.
        {"{BS}{Enter}", 198, Keys::Enter},
        {"{BS}{BS}{BS}{BS}{Enter}", 1989, Keys::Enter},
        {"2{Up}", 2, Keys::Up},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Keys);
        int16_t year = 1989;
        Type(c.Keys);
        PromptInteger(year, " ", FiscalYearPrompt);
        EXPECT_EQ(year, c.Result);
        EXPECT_EQ(Keyboard.Key, c.EndKey);
    }
}

TEST_F(PromptIntegerTest, EntryStandsOneColumnAfterTheSecondLine) {
    SetColourScheme({7, 15, 7, 143, 7, 7, 0x1E, 0x70}, false);
    int16_t year = 1989;
    Type("1990{Enter}");
    PromptInteger(year, " ", FiscalYearPrompt);
    ASSERT_TRUE(FirstKey.Taken);
    EXPECT_EQ(FirstKey.Line1, std::string(80, ' '));
    // The prompt fills columns 0 to 18, and column 19 is the gap, still in the message colour. The
    // field is columns 20 to 24, so 1989 right-aligned in five places brings the second blank.
    EXPECT_EQ(FirstKey.Line2.substr(0, 25), FiscalYearPrompt + "  1989");
    EXPECT_EQ(FirstKey.Line2Attrs[19], 7);
    for (int col = 20; col < 25; ++col) EXPECT_EQ(FirstKey.Line2Attrs[col], 0x1E) << col;
    // The cursor stands on the last digit of the field.
    EXPECT_EQ(FirstKey.CursorCol, 24);
}

TEST_F(PromptIntegerTest, BothMessageLinesAreBlankAfterwardsAndTheWindowIsRestored) {
    // One entry is stored and the other abandoned, since the clean-up must happen on both ways
    // out.
    for (const char* keys : {"1990{Enter}", "77{Esc}"}) {
        SCOPED_TRACE(keys);
        int16_t year = 1989;
        Type(keys);
        PromptInteger(year, "Line one", FiscalYearPrompt);
        EXPECT_EQ(Row(24), std::string(80, ' '));
        EXPECT_EQ(Row(25), std::string(80, ' '));
        EXPECT_EQ(VideoLayer.CurrentWindow, WorkAreaWindow);
    }
}

}  // namespace
}  // namespace tb
