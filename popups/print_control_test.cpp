/*
 * Checks printing by reading the output file back from a temporary drive and by comparing the
 * tones and keys the machine logged. RecordingReader stands in the key hook and stores the message
 * lines at each wait in Waits before it takes the key. Tests therefore type the answering keys
 * first, call OpenPrinter or PrintText, and then inspect Waits, Events and the file. Some tests
 * install a file operation observer to count writes or make them fail.
 */
#include "popups/print_control.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "screen/key_hook.h"
#include "screen/keyboard.h"
#include "support/machine_fixture.h"
#include "support/temp_drive.h"

namespace tb {
namespace {

// What the message lines showed at each wait for a key, with the colours of
// the first cell and of the cell after "Print Pause.".
struct Wait {
    std::string Line1;
    std::string Line2;
    uint8_t FirstAttr;
    uint8_t AttrAt13;
    bool operator==(const Wait&) const = default;
};
std::vector<Wait> Waits;

// For a text of blanks alone the search returns npos, and npos + 1 wraps to 0, so the whole text
// is erased.
std::string Trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The screen is recorded before GetKey, because the caller goes on to change it once a key has
// arrived. Rows count from 0 here, and a row takes 160 bytes, character then attribute. The cell
// after the 12 characters of "Print Pause." has its attribute at 23 * 160 + 25 = 3705.
void RecordingReader() {
    const auto& video = platform::TheMachine().Cells();
    auto& vm = static_cast<platform::VirtualMachine&>(platform::TheMachine());
    Waits.push_back({Trimmed(vm.Row(23)), Trimmed(vm.Row(24)), video[23 * 160 + 1],
                     video[23 * 160 + 12 * 2 + 1]});
    GetKey();
}

class PrintControlTest : public testing::MachineFixture {
  protected:
    void SetUp() override {
        MachineFixture::SetUp();
        drive = std::make_unique<testing::TempDrive>("print_control");
        // Waits that go through the hook are recorded. The keys PrintText takes while it prints
        // come from GetKey directly, so they show up in Events but not in Waits.
        KeyHookUnit.KeyHook = RecordingReader;
        // A wait that the test did not type a key for fails the test, not the run.
        machine->OnKeysExhausted = [this] {
            ADD_FAILURE() << "an unexpected wait for a key";
            Type("{Enter}");
        };
        Waits.clear();
    }

    void TearDown() override {
        // The output is closed before the drive is removed, as it may still be an open file there.
        // A test that closed it already does no harm, because ClosePrinter drops the status.
        ClosePrinter();
        drive.reset();
    }

    std::string ReadBack(const std::string& name) { return testing::ReadBackThroughDos(name); }

    std::string Line(int row) const { return Trimmed(Row(row)); }

    // The tones and keys the machine logged.
    std::vector<std::string> Events() const { return machine->Events(); }

    std::unique_ptr<testing::TempDrive> drive;
};

const std::string AbortHint = "Press ESC to abort print";
const std::string PressAnyKey = "Press Any Key to Continue";

TEST_F(PrintControlTest, StartValues) {
    // Values unlike the defaults go in first, so the checks below prove that InitPrint restores
    // them.
    PrintControl.OutputName.Assign("C:\\ELSE");
    PrintControl.PrintFormfeeds = false;
    PrintControl.LinesPerPage = 1;
    PrintControl.PageCount = 4;
    InitPrint();
    EXPECT_EQ(PrintControl.OutputName.View(), "LPT1");
    EXPECT_FALSE(PrintControl.PrinterOpen);
    EXPECT_FALSE(PrintControl.PrintAborted);
    EXPECT_FALSE(PrintControl.PrintPauses);
    EXPECT_TRUE(PrintControl.PrintFormfeeds);
    EXPECT_EQ(PrintControl.LinesPerPage, 66);
    EXPECT_EQ(PrintControl.LineCount, 0);
    EXPECT_EQ(PrintControl.PageCount, 0);
}

TEST_F(PrintControlTest, PrintsEachCharacterToTheFileAndCountsLineFeeds) {
    PrintControl.OutputName.Assign("OUT.TXT");
    OpenPrinter();
    EXPECT_TRUE(PrintControl.PrinterOpen);
    EXPECT_FALSE(PrintControl.PrintAborted);
    EXPECT_EQ(PrintControl.PageCount, 1);
    EXPECT_EQ(Line(24), "");
    EXPECT_EQ(Line(25), AbortHint);

    PrintText("12.50 +\n");
    PrintText("\n3.00 =\r\n");
    // One line feed from the first text and two from the second; the carriage return is not
    // counted.
    EXPECT_EQ(PrintControl.LineCount, 3);
    ClosePrinter();
    EXPECT_FALSE(PrintControl.PrinterOpen);
    EXPECT_EQ(ReadBack("OUT.TXT"), "12.50 +\n\n3.00 =\r\n");
    EXPECT_TRUE(Waits.empty());
    EXPECT_TRUE(Events().empty()) << "no beep, no key";
}

TEST_F(PrintControlTest, OpeningAgainClosesTheFirstOutputAndEmptiesTheFile) {
    PrintControl.OutputName.Assign("OUT.TXT");
    OpenPrinter();
    PrintText("first printout");
    // A count of 9 makes the reset by the second open visible.
    PrintControl.LineCount = 9;
    OpenPrinter();
    EXPECT_TRUE(PrintControl.PrinterOpen);
    EXPECT_EQ(PrintControl.LineCount, 0);
    PrintText("second");
    ClosePrinter();
    EXPECT_EQ(ReadBack("OUT.TXT"), "second");
}

TEST_F(PrintControlTest, TrailingBlanksAreRemovedAndTheDeviceOpened) {
    std::vector<std::string> created;
    platform::SetFileOpObserver(
        {nullptr, [&created](platform::FileOp op, const std::string& name, int16_t status) {
             if (op == platform::FileOp::Create)
                 created.push_back(name + " " + std::to_string(status));
         }});
    PrintControl.OutputName.Assign("LPT1" + std::string(27, ' '));
    // 4 letters and 27 blanks make 31 characters, the width of the printer name field in the
    // set-up form.
    ASSERT_EQ(PrintControl.OutputName.Length, 31);
    OpenPrinter();
    EXPECT_EQ(PrintControl.OutputName.View(), "LPT1");
    // A single create, with the shortened name and status 0, shows that the blanks were removed
    // before the file was assigned.
    EXPECT_EQ(created, std::vector<std::string>{"LPT1 0"});
    EXPECT_TRUE(PrintControl.PrinterOpen);
    EXPECT_FALSE(PrintControl.PrintAborted);
}

TEST_F(PrintControlTest, AFailedOpenShowsTheReasonWaitsAndStopsPrinting) {
    struct Case {
        std::string name;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"NODIR\\OUT.TXT", "Path not found."},
        {"C:\\BAD?NAME", "Path not found."},
    };
    for (const Case& c : cases) {
        Waits.clear();
        // Leftover keys are dropped so that the one Enter answers this case's error message.
        machine->SetKeys({});
        Type("{Enter}");
        PrintControl.OutputName.Assign(c.name);
        OpenPrinter();
        EXPECT_FALSE(PrintControl.PrinterOpen) << c.name;
        EXPECT_TRUE(PrintControl.PrintAborted) << c.name;
        // The page counter is set only after a successful open, so it keeps its start value.
        EXPECT_EQ(PrintControl.PageCount, 0) << c.name;
        ASSERT_EQ(Waits.size(), 1u) << c.name;
        EXPECT_EQ(Waits[0].Line1, c.reason);
        EXPECT_EQ(Waits[0].Line2, PressAnyKey);

        int writes = 0;
        platform::SetFileOpObserver({[&writes](platform::FileOp op, const std::string&) -> int16_t {
                                         // The comparison adds 1 for a write and 0 for other
                                         // operations; returning 0 lets the operation go ahead.
                                         writes += op == platform::FileOp::Write;
                                         return 0;
                                     },
                                     nullptr});
        const size_t events = Events().size();
        PrintText("lost");
        EXPECT_EQ(writes, 0) << c.name;
        EXPECT_EQ(Events().size(), events) << "no beep, no wait";
        platform::SetFileOpObserver({});
    }
}

TEST_F(PrintControlTest, PauseAtTheStartOfAPageUntilALineFeedHasGone) {
    PrintControl.PrintPauses = true;
    PrintControl.OutputName.Assign("OUT.TXT");
    OpenPrinter();
    // A key typed ahead would be swallowed by the printing, so each pause
    // gets its key just before.
    for (const char* text : {"abc", "def", "\n"}) {  // no line feed sent yet: each pauses
        Type("{Enter}");
        PrintText(text);
    }
    PrintText("ghi\n");  // the page has begun: goes straight on
    // One line feed came from the third text and one from "ghi". The third text still paused
    // because its line feed was counted only after the pause check.
    EXPECT_EQ(PrintControl.LineCount, 2);

    const Wait pause{"Print Pause.  Set printer", PressAnyKey, MessageLines.Colours.Highlight,
                     MessageLines.Colours.Normal};
    EXPECT_EQ(Waits, std::vector<Wait>(3, pause));
    const std::vector<std::string> beepAndKey = {"tone 500 100", "key {Enter}"};
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), beepAndKey.begin(), beepAndKey.end());
    EXPECT_EQ(Events(), expected);
    EXPECT_EQ(Line(24), "");
    EXPECT_EQ(Line(25), AbortHint) << "the abort hint is back after the pause";
    ClosePrinter();
    EXPECT_EQ(ReadBack("OUT.TXT"), "abcdef\nghi\n");
}

TEST_F(PrintControlTest, OpenedFromTheCalculatorLeavesLinesAndCountersAndNeverPauses) {
    ShowMessageLines("tape", "amount");
    // Topic 2 is the one OpenPrinter tests for; with it the hint, PageCount and LineCount are left
    // alone.
    MessageLines.CurrentTopic = 2;
    PrintControl.PrintPauses = true;
    PrintControl.OutputName.Assign("OUT.TXT");
    OpenPrinter();
    EXPECT_TRUE(PrintControl.PrinterOpen);
    EXPECT_EQ(Line(24), "tape");
    EXPECT_EQ(Line(25), "amount");
    EXPECT_EQ(PrintControl.PageCount, 0);
    PrintText("1.00 +");
    PrintText("2.00 =");
    EXPECT_TRUE(Waits.empty());
    EXPECT_TRUE(Events().empty());
    ClosePrinter();
    EXPECT_EQ(ReadBack("OUT.TXT"), "1.00 +2.00 =");
}

TEST_F(PrintControlTest, OtherKeysAreSwallowedAndEscAborts) {
    PrintControl.OutputName.Assign("OUT.TXT");
    OpenPrinter();
    Type("x{F1}");
    // One key is taken after each character: x after a, F1 after b, and none is left after c.
    PrintText("abc");
    EXPECT_FALSE(PrintControl.PrintAborted);
    EXPECT_EQ(Events(), (std::vector<std::string>{"key x", "key {F1}"}));

    // After d the q is dropped, after e the ESC aborts, and the Enter answers the message. As the
    // ESC is seen after e was written, the file holds "abcde" and f to i are never sent.
    Type("q{Esc}{Enter}");
    PrintText("defghi");
    EXPECT_TRUE(PrintControl.PrintAborted);
    EXPECT_TRUE(PrintControl.PrinterOpen) << "the output stays open until closed";
    EXPECT_EQ(Events(), (std::vector<std::string>{"key x", "key {F1}", "key q", "key {Esc}",
                                                  "tone 500 100", "key {Enter}"}));
    ASSERT_EQ(Waits.size(), 1u);
    EXPECT_EQ(Waits[0].Line1, "Printing aborted!");
    EXPECT_EQ(Waits[0].Line2, PressAnyKey);
    EXPECT_EQ(Waits[0].FirstAttr, MessageLines.Colours.Highlight);

    // Nothing more is sent, and no beep, until the output is opened again.
    const size_t events = Events().size();
    // Both texts return at the first check in PrintText, before the keyboard or the file is
    // touched.
    PrintText("more");
    PrintText("\n");
    EXPECT_EQ(Events().size(), events);
    ClosePrinter();
    EXPECT_EQ(ReadBack("OUT.TXT"), "abcde");

    // The same name is created anew, so "abcde" is gone and a successful open clears PrintAborted.
    OpenPrinter();
    EXPECT_FALSE(PrintControl.PrintAborted);
    PrintText("again");
    ClosePrinter();
    EXPECT_EQ(ReadBack("OUT.TXT"), "again");
}

TEST_F(PrintControlTest, AFailedWriteAbortsAfterTheFirstCharacter) {
    PrintControl.OutputName.Assign("OUT.TXT");
    OpenPrinter();
    int writes = 0;
    platform::SetFileOpObserver({[&writes](platform::FileOp op, const std::string&) -> int16_t {
                                     if (op != platform::FileOp::Write) return 0;
                                     ++writes;
                                     // A status other than 0 returned here makes the write fail,
                                     // and PrintText finds it in TakeIoStatus.
                                     return platform::DosStatus::WriteFailed;
                                 },
                                 nullptr});
    Type("{Enter}");
    PrintText("abc");
    // The loop stops after the failed a, so b and c are not tried.
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(PrintControl.PrintAborted);
    EXPECT_EQ(Events(), (std::vector<std::string>{"tone 500 100", "key {Enter}"}));
    ASSERT_EQ(Waits.size(), 1u);
    EXPECT_EQ(Waits[0].Line1, "Printing aborted!");
    platform::SetFileOpObserver({});
    ClosePrinter();
    EXPECT_EQ(ReadBack("OUT.TXT"), "");
}

TEST_F(PrintControlTest, EachTextRefreshesTheStatusLineClock) {
    KeyHookUnit.ClockOn = true;
    PrintControl.OutputName.Assign("OUT.TXT");
    OpenPrinter();
    // The time must be missing before PrintText, or finding it afterwards would prove nothing
    // about the refresh.
    ASSERT_EQ(Line(23).find("3:07pm"), std::string::npos);
    PrintText("a");
    EXPECT_NE(Line(23).find("3:07pm"), std::string::npos) << Line(23);
}

}  // namespace
}  // namespace tb
