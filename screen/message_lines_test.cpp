/*
 * Draws the message, status, topic and error lines on the fixture's machine and compares cells,
 * attributes, cursor and window state with what the texts call for. Expected colours come from
 * Shown, which splits a colour text into characters and attributes, or from runs written out by
 * hand. The repeated-drawing tests disturb something between two drawings and demand the result of
 * a fresh one, so a shortcut for repeated lines cannot leave stale cells. State carries over from
 * call to call within a test, so the order of steps matters. Row and Cells count rows from 1,
 * CharAt and AttrAt from 0.
 */
#include "screen/message_lines.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "screen/keyboard.h"
#include "support/machine_fixture.h"
#include "support/screen_state.h"

namespace tb {
namespace {

using MessageLinesTest = testing::MachineFixture;

// Attribute of each visible character of a colour text, in order.
std::string Shown(std::string_view text, std::string* attrs) {
    std::string chars;
    uint8_t attr = 7;
    for (size_t i = 0; i < text.size(); ++i) {
        // A switch is two bytes, 0 and then the attribute, and takes up no column: the bytes 0,
        // 15, '1', '2' give the characters "12" and two attributes of 15.
        if (text[i] == 0) {
            attr = static_cast<uint8_t>(text[++i]);
            continue;
        }
        chars += text[i];
        // One attribute is added per character, so both strings have the same length and index n
        // in either belongs to column n of the drawn text.
        attrs->push_back(static_cast<char>(attr));
    }
    return chars;
}

// After start-up the switches already hold the default colours 7 and 15, while row 23 still has
// character 0 in all 80 columns: the status line waits until something asks for it.
TEST_F(MessageLinesTest, StartUpDrawsNothing) {
    for (int col = 0; col < 80; ++col) EXPECT_EQ(CharAt(22, col), 0);
    // The length 2 has to be given, since a string built from the literal alone would end at its
    // leading 0 byte and be empty.
    EXPECT_EQ(MessageLines.NormalSwitch.View(), std::string("\0\x07", 2));
    EXPECT_EQ(MessageLines.HighlightSwitch.View(), std::string("\0\x0F", 2));
}

// Normal 3, Highlight 12, LineColour 4, ScrollColour 143 and HintColour 116 all differ, so a text
// built with the wrong one of them fails the comparison.
TEST_F(MessageLinesTest, SchemeRecoloursSwitchesPromptsAndStatusLine) {
    SetColourScheme({3, 12, 4, 143, 3, 12, 112, 116}, true);
    EXPECT_EQ(MessageLines.NormalSwitch.View(), std::string("\0\x03", 2));
    EXPECT_EQ(MessageLines.HighlightSwitch.View(), std::string("\0\x0C", 2));
    for (int col = 0; col < 80; ++col) {
        // 0xCD is the double horizontal line of the PC character set. ASSERT ends the test at the
        // first wrong column instead of reporting up to 80 of them.
        ASSERT_EQ(CharAt(22, col), 0xCD);
        ASSERT_EQ(AttrAt(22, col), 4);
    }
    struct Case {
        std::string_view Text;
        std::string Chars;
        std::string Attrs;
    };
    // Spells out runs of equal attributes: {14, 3}, {4, 12} becomes fourteen 3s and four 12s, one
    // for each of the 18 characters of "Are you sure? y/n ", trailing blank included.
    auto attrs = [](std::initializer_list<std::pair<size_t, int>> runs) {
        std::string out;
        for (auto [count, attr] : runs) out += std::string(count, static_cast<char>(attr));
        return out;
    };
    // Text is a view into MessageLines, not a copy, so the table is built after SetColourScheme
    // and the scheme must stay as it is until the loop below is done.
    const Case cases[] = {
        {MessageLines.AreYouSureText.View(), "Are you sure? y/n ", attrs({{14, 3}, {4, 12}})},
        {MessageLines.AbortPrintText.View(), "Press ESC to abort print ",
         attrs({{9, 3}, {16, 12}})},
        {MessageLines.EscToExitText.View(), "Esc to exit", attrs({{3, 12}, {8, 3}})},
        {MessageLines.DosExitText.View(), "Return to DOS", attrs({{10, 3}, {3, 12}})},
        {MessageLines.PressAnyKeyText.View(), "Press Any Key to Continue", attrs({{25, 3}})},
        {MessageLines.PleaseWaitText.View(), "* Please Wait *", attrs({{15, 3}})},
        {MessageLines.CapsIndicator.View(), "Caps", attrs({{4, 12}})},
        {MessageLines.NumIndicator.View(), "Num", attrs({{3, 3}})},
        {MessageLines.ScrollIndicator.View(), "Scroll", attrs({{6, 143}})},
        {MessageLines.IndicatorBlank.View(), std::string(6, '\xCD'), attrs({{6, 4}})},
    };
    for (const Case& c : cases) {
        std::string shownAttrs;
        EXPECT_EQ(Shown(c.Text, &shownAttrs), c.Chars);
        EXPECT_EQ(shownAttrs, c.Attrs) << c.Chars;
    }
    // These two are plain attributes rather than texts with switches, and follow the scheme's last
    // two values.
    EXPECT_EQ(MessageLines.FieldColour, 112);
    EXPECT_EQ(MessageLines.HintColour, 116);
}

TEST_F(MessageLinesTest, MessageLinesBlankTheRestInAttributeSeven) {
    // The 160 cells are rows 24 and 25 together. Filling them with 'x' in 0x70 makes a cell that
    // the drawing leaves out stand out in both character and colour.
    for (int i = 0; i < 160; ++i) {
        machine->CellsToWrite()[(23 * 80) * 2 + i * 2] = 'x';
        machine->CellsToWrite()[(23 * 80) * 2 + i * 2 + 1] = 0x70;
    }
    SetCursorShape(NormalCursor);
    // The text ends while attribute 15 is in force, which is what lets the check from column 10 on
    // tell blanks in 7 from blanks in the text's last colour.
    std::string line1 = std::string("\0\x0F", 2) + "0123456789";
    ShowMessageLines(line1, "");
    EXPECT_EQ(Row(24), "0123456789" + std::string(70, ' '));
    EXPECT_EQ(AttrAt(23, 0), 15);
    for (int col = 10; col < 80; ++col) ASSERT_EQ(AttrAt(23, col), 7);
    EXPECT_EQ(Row(25), std::string(80, ' ')) << "an empty text blanks its line";
    EXPECT_EQ(machine->CursorRow(), 24);
    EXPECT_EQ(machine->CursorCol(), 0) << "cursor after line 2's text";
    // The shape set before the drawing must still be the current one after it, and the window must
    // be 0 again.
    EXPECT_EQ(VideoLayer.CursorShape, NormalCursor);
    EXPECT_EQ(VideoLayer.CurrentWindow, 0);
}

// Line 1 is not drawn again over itself, but whatever changed the row, the
// colour it starts in or the window, the screen ends as a fresh drawing.
TEST_F(MessageLinesTest, RepeatedLineOneEndsAsAFreshDrawing) {
    const std::string line1 = "Processing";
    ShowMessageLines(line1, "a");
    // Two bytes make a cell, so offset 4 is column 2, the 'o' of "Processing". With the text
    // unchanged, only a look at the row itself can reveal this.
    machine->CellsToWrite()[23 * platform::RowBytes + 4] = 'X';
    ShowMessageLines(line1, "b");
    EXPECT_EQ(Row(24).substr(0, 10), "Processing") << "a changed row is drawn again";
    EXPECT_EQ(Row(25).substr(0, 2), "b ");
    SetCurrentAttr(0x1F);
    ShowMessageLines(line1, "c");
    EXPECT_EQ(AttrAt(23, 0), 0x1F) << "another starting colour is drawn again";
    EXPECT_EQ(AttrAt(23, 20), 7);
    // The previous drawing left the current colour at 7, so the same call without SetCurrentAttr
    // brings the line back to 7.
    ShowMessageLines(line1, "d");
    EXPECT_EQ(AttrAt(23, 0), 7);
    EXPECT_EQ(AttrAt(24, 0), 7) << "line 2 starts in attribute 7 after line 1";
    SetWindowRect(MessageWindow, {11, 24, 80, 25});
    ShowMessageLines(line1, "e");
    EXPECT_EQ(Cells(24, 11, 10), "Processing") << "another window is drawn again";
    SetWindowRect(MessageWindow, {1, 24, 80, 25});
}

// Line 2 is drawn over the last one by the characters that changed; after
// every step the row, the cursor and the colour are those of a fresh
// drawing, whatever changed between the steps.
TEST_F(MessageLinesTest, LineTwoEndsAsAFreshDrawingStepAfterStep) {
    using namespace std::string_literals;
    const std::string line1 = "Processing";
    struct Step {
        const char* What;
        std::string Line2;
        int DisturbedColumn;  // a cell of row 25 written over first; -1 none
        bool OtherWindow;
    };
    // The s suffix keeps the 0 bytes inside the strings. The steps form one sequence, each drawn
    // over what the one before left: from "19" to "20" two neighbouring digits change, and where a
    // digit becomes a switch, everything behind it moves one column to the left.
    const std::vector<Step> steps = {
        {"first", "\0\x07Processing record \0\x0F    1 of \0\x0F   10"s, -1, false},
        {"a digit", "\0\x07Processing record \0\x0F    2 of \0\x0F   10"s, -1, false},
        {"digits of both counts", "\0\x07Processing record \0\x0F   19 of \0\x0F  100"s, -1, false},
        {"a cell changed", "\0\x07Processing record \0\x0F   20 of \0\x0F  100"s, 20, false},
        {"a cell past the text changed", "\0\x07Processing record \0\x0F   21 of \0\x0F  100"s, 60,
         false},
        {"another colour", "\0\x07Processing record \0\x0E   22 of \0\x0F  100"s, -1, false},
        {"a character becomes a switch", "\0\x07Processing record \0\x0E   2\0\x1F of \0\x0F  100"s,
         -1, false},
        {"the same again", "\0\x07Processing record \0\x0E   2\0\x1F of \0\x0F  100"s, -1, false},
        {"shorter", "\0\x07Done"s, -1, false},
        {"longer", "\0\x07Processing record \0\x0F   23 of \0\x0F  100"s, -1, false},
        {"another window", "\0\x07Processing record \0\x0F   24 of \0\x0F  100"s, -1, true},
        {"back", "\0\x07Processing record \0\x0F   25 of \0\x0F  100"s, -1, false},
    };
    for (const Step& step : steps) {
        // The cell is spoiled before the window is moved and the line drawn, so the drawing finds
        // a row that no longer matches its last text.
        if (step.DisturbedColumn >= 0)
            machine->CellsToWrite()[24 * 160 + step.DisturbedColumn * 2] = 'X';
        SetWindowRect(MessageWindow,
                      step.OtherWindow ? WindowRect{11, 24, 80, 25} : WindowRect{1, 24, 80, 25});
        // The window's left edge counts from 1 and string positions from 0, so column 11 becomes
        // 10. Cells to the left of the window are not compared.
        const int left = step.OtherWindow ? 10 : 0;
        ShowMessageLines(line1, step.Line2);
        std::string attrs;
        const std::string chars = Shown(step.Line2, &attrs);
        const std::string row = Row(25);
        EXPECT_EQ(row.substr(static_cast<size_t>(left)),
                  chars + std::string(80 - left - chars.size(), ' '))
            << step.What;
        for (size_t col = 0; col + left < 80; ++col) {
            // Behind the last character the expected attribute is 7, whatever colour the text
            // ended in.
            const int expected = col < attrs.size() ? static_cast<uint8_t>(attrs[col]) : 7;
            ASSERT_EQ(AttrAt(24, static_cast<int>(col) + left), expected)
                << step.What << " " << col;
        }
        EXPECT_EQ(machine->CursorRow(), 24) << step.What;
        // Switches do not move the cursor: it stands right behind the last visible character, not
        // at the byte length of the text.
        EXPECT_EQ(machine->CursorCol(), left + static_cast<int>(chars.size())) << step.What;
        EXPECT_EQ(VideoLayer.CurrentAttr, 7) << step.What;
        EXPECT_EQ(VideoLayer.CurrentWindow, 0) << step.What;
    }
    SetWindowRect(MessageWindow, {1, 24, 80, 25});
}

// Everything a drawing of the message lines reads or leaves, the screen
// included.
struct DrawingState {
    // A full copy of video memory, so a stray write outside the two message rows also makes two
    // states differ.
    std::array<uint8_t, platform::VideoBytes> Video;
    VideoSnapshot State;

    static DrawingState Take(platform::Machine& machine) {
        return {machine.Cells(), TakeVideoSnapshot()};
    }
    // Puts back the cells, the video state and the hardware cursor's position and lines, so that a
    // second drawing can start from exactly what the first one found.
    void Restore(platform::Machine& machine) const {
        machine.CellsToWrite() = Video;
        testing::SetScreenState(VideoLayer, State.Layer);
        machine.SetCursorPosition(State.CursorRow, State.CursorCol);
        machine.SetCursorLines(State.CursorStart, State.CursorEnd);
    }
    bool operator==(const DrawingState&) const = default;
};

// The progress of a conversion draws the same lines again and again with a
// few digits changed. Whatever changed between two drawings, the second
// leaves everything as a drawing from scratch (after the start-up, which
// forgets earlier drawings) leaves it.
TEST_F(MessageLinesTest, RepeatedDrawingEndsAsADrawingFromScratch) {
    using namespace std::string_literals;
    // The literal is split because a hex escape takes in every hex digit that follows: \x0F
    // directly before ACCOUNT would swallow the letters A, C and C.
    const std::string line1 =
        "\0\x07Processing \0\x0F"s
        "ACCOUNT.001\0\x07 file."s;
    const std::string before = "\0\x07Processing record \0\x0F   19 of \0\x0F  100"s;
    const std::string after = "\0\x07Processing record \0\x0F   20 of \0\x0F  100"s;
    // Change runs between two drawings and stands for whatever other code may do to the screen in
    // the meantime.
    struct Case {
        const char* What;
        std::function<void()> Change;
    };
    const std::vector<Case> cases = {
        {"nothing", [] {}},
        {"a cell of line 1",
         [&] { machine->CellsToWrite()[23 * platform::RowBytes + 2 * 3] = 'X'; }},
        {"an attribute of line 1",
         [&] { machine->CellsToWrite()[23 * platform::RowBytes + 1] = 0x1F; }},
        {"a cell past line 2's text",
         [&] { machine->CellsToWrite()[24 * platform::RowBytes + 2 * 70] = 'X'; }},
        {"the output position", [] { GotoWin(5, 5); }},
        {"the hardware cursor", [&] { machine->SetCursorPosition(3, 4); }},
        {"the cursor shape", [] { SetCursorShape(LargeCursor); }},
        {"the cursor lines", [&] { machine->SetCursorLines(1, 2); }},
        {"a cursor shape's lines",
         [] {
             testing::SetScreenState(VideoLayer.CursorShapes[NormalCursor], CursorLines{3, 4});
         }},
        {"the colour", [] { SetCurrentAttr(0x1E); }},
        {"another window", [] { PushWindow(WorkAreaWindow); }},
        {"a full window stack",
         [] {
             while (VideoLayer.WindowStackTop < WindowStackSize - 1) PushWindow(7);
         }},
        {"the current window's size",
         [] {
             SetWindowRect(VideoLayer.CurrentWindow, {1, 1, 40, 10});
         }},
        {"the message window",
         [] {
             SetWindowRect(MessageWindow, {11, 24, 80, 25});
         }},
        {"a narrow message window",
         [] {
             SetWindowRect(MessageWindow, {1, 24, 20, 25});
         }},
        {"waiting for the retrace", [] { SetRetraceWait(true); }},
    };
    for (const Case& c : cases) {
        InitVideo();
        InitMessageLines();
        ShowMessageLines(line1, before);
        // The same lines are drawn twice, so that the change meets a screen on which a repeated
        // drawing has already been made.
        ShowMessageLines(line1, before);
        c.Change();
        // Taken after the change and before the drawing under test, so both drawings below start
        // from the disturbed screen.
        const DrawingState start = DrawingState::Take(*machine);
        ShowMessageLines(line1, after);
        const DrawingState drawn = DrawingState::Take(*machine);
        // The forgetting comes before Restore, so anything InitMessageLines may do to the captured
        // state is overwritten. Its clearing of the message texts does not matter, as
        // ShowMessageLines gets both lines as arguments.
        InitMessageLines();
        start.Restore(*machine);
        ShowMessageLines(line1, after);
        EXPECT_TRUE(drawn == DrawingState::Take(*machine)) << c.What;
        // Guards against an empty comparison: two drawings that both did nothing would be equal
        // too.
        EXPECT_NE(drawn.Video, start.Video) << c.What;
    }
}

// Without a topic the title's place is filled with the line character in LineColour; with one,
// fifteen columns show the title in HintColour and the sixteenth stays part of the line.
TEST_F(MessageLinesTest, TopicTitleCoversSixteenColumns) {
    SetColourScheme({7, 15, 4, 143, 7, 7, 112, 0x1F}, true);
    GotoWin(30, 5);
    DrawTopicTitle();
    for (int col = 1; col <= 16; ++col) {
        EXPECT_EQ(CharAt(22, col), 0xCD);
        EXPECT_EQ(AttrAt(22, col), 4);
    }
    EXPECT_EQ(VideoLayer.WinX, 30) << "the output position is kept";
    EXPECT_EQ(VideoLayer.WinY, 5);

    MessageLines.TopicTitles[3].Assign("  CALCULATOR   ");
    // Fifteen characters fill a title completely, so column 16 shows whether the drawing stops
    // where it should.
    MessageLines.TopicTitles[4].Assign("ABCDEFGHIJKLMNO");
    PushTopic(3);
    PushTopic(4);
    EXPECT_EQ(Cells(23, 2, 15), "ABCDEFGHIJKLMNO");
    for (int col = 1; col <= 15; ++col) EXPECT_EQ(AttrAt(22, col), 0x1F);
    EXPECT_EQ(CharAt(22, 16), 0xCD);
    EXPECT_EQ(AttrAt(22, 16), 4);
    PopTopic();
    EXPECT_EQ(Cells(23, 2, 15), "  CALCULATOR   ");
    PopTopic();
    // The two pushes are already undone, so this pop meets an empty stack.
    PopTopic();
    EXPECT_EQ(MessageLines.CurrentTopic, 0) << "a pop with nothing pushed keeps topic 0";
    EXPECT_EQ(CharAt(22, 1), 0xCD);
}

TEST_F(MessageLinesTest, TopicStackIgnoresPushesPastThirtyOne) {
    // TopicStack has 32 entries but takes 31 pushes. The 32nd changes neither the top nor the
    // current topic, which stays 31 rather than 32.
    for (uint16_t i = 1; i <= 32; ++i) PushTopic(i);
    EXPECT_EQ(MessageLines.CurrentTopic, 31);
    EXPECT_EQ(MessageLines.TopicStackTop, 31);
}

void ReadOneKey() {
    GetKey();
}

// Two keys are waiting. If the wait took both, Key would end as 'b', so 'a' shows that one was
// read; the rows are looked at afterwards, when both texts must still be there.
TEST_F(MessageLinesTest, ErrorLineWaitsForOneKeyAndStays) {
    // The hook supplies the key read while the error is shown, and GetKey leaves its result in
    // Keyboard.Key.
    KeyHookUnit.KeyHook = ReadOneKey;
    MessageLines.ErrorText.Assign("Path not found.");
    Type("ab");
    ShowErrorAndWait();
    EXPECT_EQ(Keyboard.Key, 'a');
    EXPECT_EQ(Row(24).substr(0, 15), "Path not found.");
    EXPECT_EQ(Row(25).substr(0, 25), "Press Any Key to Continue");
}

}  // namespace
}  // namespace tb
