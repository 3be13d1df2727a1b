/*
 * Checks that the shortcuts of ShowRecordProgress, stepping the count in place and putting off its
 * drawing, cannot be told from composing and drawing every line at once. The first test goes
 * through counts picked for their carries, jumps and limits, and compares text and row after each.
 * The second runs the same 121 counts twice, once looking at the screen after every count and once
 * hardly ever, with a disturbance in between, and compares what is seen.
 */
#include "screen/record_progress.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "screen/message_lines.h"
#include "screen/screen_regions.h"
#include "screen/video.h"
#include "support/machine_fixture.h"

namespace tb {
namespace {

using RecordProgressTest = testing::MachineFixture;

// After every call MessageText2 and row 25 are those of the whole text,
// composed afresh, whether the count follows the last one (its digits
// carrying into the blank before them or not) or jumps, and whatever changed
// MessageText2 or the colours between.
TEST_F(RecordProgressTest, EveryCallLeavesTheWholeTextAndItsRow) {
    // What happens just before the call. Everything but Nothing makes the text kept from the last
    // call unusable, so the line has to be composed again.
    enum class Before { Nothing, OtherLine2, OtherColours, DefaultColours };
    struct Step {
        int32_t Current;
        int32_t Total;
        Before What;
        const char* Shown;
    };
    // The order matters, as each count meets the text the previous one left. From 9 to 10 the 9
    // becomes 0 and the blank before it 1; from 11 back to 9 the whole field is rewritten, or a
    // digit would remain. 99999 is the last count reached by stepping, 100000 no longer fits five
    // characters, and -1 does.
    const std::vector<Step> steps = {
        {0, 9, Before::Nothing, "Processing record     0 of     9"},
        {1, 9, Before::Nothing, "Processing record     1 of     9"},
        {10, 9, Before::Nothing, "Processing record    10 of     9"},
        {10, 12345, Before::Nothing, "Processing record    10 of 12345"},
        {11, 12345, Before::OtherLine2, "Processing record    11 of 12345"},
        {9, 12345, Before::Nothing, "Processing record     9 of 12345"},
        {10, 12345, Before::Nothing, "Processing record    10 of 12345"},
        {99, 12345, Before::Nothing, "Processing record    99 of 12345"},
        {100, 12345, Before::Nothing, "Processing record   100 of 12345"},
        {101, 12345, Before::Nothing, "Processing record   101 of 12345"},
        {9999, 12345, Before::Nothing, "Processing record  9999 of 12345"},
        {10000, 12345, Before::Nothing, "Processing record 10000 of 12345"},
        {99998, 12345, Before::Nothing, "Processing record 99998 of 12345"},
        {99999, 12345, Before::Nothing, "Processing record 99999 of 12345"},
        {100000, 12345, Before::Nothing, "Processing record ***** of 12345"},
        {-1, 12345, Before::Nothing, "Processing record    -1 of 12345"},
        {2, 12345, Before::OtherColours, "Processing record     2 of 12345"},
        {3, 12345, Before::DefaultColours, "Processing record     3 of 12345"},
    };
    for (const Step& step : steps) {
        if (step.What == Before::OtherLine2) SetMessageText2("something else");
        if (step.What == Before::OtherColours) {
            // With drawNow false only the switches and texts change, and the row gets its new
            // colours from the progress line itself.
            ColourScheme scheme = DefaultColourScheme;
            scheme.Normal = 0x1E;
            scheme.Highlight = 0x4F;
            SetColourScheme(scheme, false);
        }
        if (step.What == Before::DefaultColours) SetColourScheme(DefaultColourScheme, false);
        ShowRecordProgress(step.Current, step.Total);
        const std::string shown = step.Shown;
        // The switches are read after any change of scheme, so the expected text has the colours
        // now in force.
        const std::string normal(MessageLines.NormalSwitch.View());
        const std::string highlight(MessageLines.HighlightSwitch.View());
        // "Processing record " is 18 characters long, so the count stands at 18 to 22, " of " at
        // 23 to 26 and the total at 27 to 31.
        const std::string expected = normal + "Processing record " + highlight +
                                     shown.substr(18, 5) + normal + " of " + highlight +
                                     shown.substr(27, 5);
        EXPECT_EQ(std::string(MessageLines.MessageText2.View()), expected) << step.Shown;
        EXPECT_EQ(Row(25), shown + std::string(80 - shown.size(), ' ')) << step.Shown;
        EXPECT_EQ(AttrAt(24, 18), MessageLines.Colours.Highlight) << step.Shown;
        EXPECT_EQ(AttrAt(24, 23), MessageLines.Colours.Normal) << step.Shown;
    }
}

// The line is drawn when someone looks at or changes the screen. Whatever
// comes after a run of progress lines, the screen, the cursor and the video
// state are as when every line is looked at, and so drawn, at once.
TEST_F(RecordProgressTest, ALineDrawnLaterLeavesWhatEveryLineDrawnAtOnceLeaves) {
    struct Case {
        const char* What;
        std::function<void()> Then;
    };
    const std::vector<Case> cases = {
        {"nothing", [] {}},
        {"a text written elsewhere",
         [] {
             GotoWin(3, 4);
             WriteColourText("abc");
         }},
        {"a cell written", [] { WriteCell(2 * (24 * 80 + 30), 'Z', 0x1F); }},
        {"a cell read and written back",
         [] {
             // Column 20 lies inside the count. After count 120 it holds the '1', which is copied
             // over the '2' in column 21; a read that missed the line still to be drawn could copy
             // an older character.
             const uint16_t cell = ReadCell(2 * (24 * 80 + 20));
             WriteCell(2 * (24 * 80 + 21), static_cast<uint8_t>(cell), 0x70);
         }},
        {"line 1 changed", [] { SetMessageText1("other"); }},
        {"line 2 changed", [] { SetMessageText2("other"); }},
        {"the colours",
         [] {
             SetColourScheme({3, 12, 4, 143, 3, 12, 112, 116}, true);
         }},
        {"the message window",
         [] {
             SetWindowRect(MessageWindow, {11, 24, 80, 25});
         }},
        {"the colour", [] { SetCurrentAttr(0x1E); }},
        {"the cursor shape", [] { SetCursorShape(LargeCursor); }},
        {"another window", [] { PushWindow(WorkAreaWindow); }},
        {"a blanked rectangle", [] { platform::TheMachine().BlankRect(23, 0, 24, 40, 0x07); }},
        {"the message rows saved, cleared and put back",
         [] {
             // Two rows of 80 cells with two bytes each.
             static uint8_t saved[2 * 80 * 2];
             SetRegion(MessageWindow, false);
             SaveRegion(saved);
             PushWindow(MessageWindow);
             ClearWindow();
             PopWindow();
             // SaveRegion has counted the region's rows down to 0, so without setting it again
             // RestoreRegion would write nothing.
             SetRegion(MessageWindow, false);
             RestoreRegion(saved);
         }},
        {"the hardware cursor", [] { platform::TheMachine().SetCursorPosition(2, 3); }},
    };
    struct Seen {
        std::array<uint8_t, platform::VideoBytes> Cells;
        VideoSnapshot State;
        std::string Text2;
        bool operator==(const Seen&) const = default;
    };
    const auto look = [&] {
        // Members in braces are initialised from left to right: Cells comes first and brings a
        // put-off line to the screen, and the snapshot then finds the cursor where that drawing
        // left it.
        return Seen{machine->Cells(), TakeVideoSnapshot(),
                    std::string(MessageLines.MessageText2.View())};
    };
    // What is seen just after the change, and at the end.
    const auto run = [&](const Case& c, bool lookEachTime) {
        InitVideo();
        // The progress code remembers its last line from run to run. With MessageText2 emptied
        // here, the comparison fails and count 1 is composed anew.
        InitMessageLines();
        machine->CellsToWrite().fill(0);
        SetMessageText1("Processing");
        std::vector<Seen> seen;
        for (int32_t count = 1; count <= 120; ++count) {
            ShowRecordProgress(count, 1000);
            // The result is dropped, since looking at the cells is enough to have the line drawn.
            if (lookEachTime) (void)machine->Cells();
            if (count == 60) {
                // The change falls in the middle of the run, so count 61 has to cope with it as
                // well.
                c.Then();
                seen.push_back(look());
            }
        }
        // The second change is not looked at by itself: count 121 follows it directly.
        c.Then();
        ShowRecordProgress(121, 1000);
        seen.push_back(look());
        return seen;
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(run(c, false) == run(c, true)) << c.What;
    }
}

}  // namespace
}  // namespace tb
