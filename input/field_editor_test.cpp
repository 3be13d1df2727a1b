/*
 * Edits texts with scripted keys and checks the stored text, the ending key, the cursor's position
 * and shape at each key read, the tones and the cells drawn. Edit loads a counted string, queues
 * the keys, puts the cursor at FieldX and FieldY and only then calls FieldEdit, which takes the
 * field's place from the cursor. The key hook notes the cursor in KeyReads for each key, so a
 * script of five keys, the ending one included, leaves five entries.
 */
#include "input/field_editor.h"

#include <array>
#include <string>
#include <vector>

#include "screen/key_hook.h"
#include "screen/keyboard.h"
#include "screen/message_lines.h"
#include "screen/video.h"
#include "support/machine_fixture.h"

namespace tb {
namespace {

// Where the cursor stood and how it looked each time the editor read a key.
struct KeyRead {
    // Counted from 0, as the machine gives it, while FieldX counts from 1.
    int Col;
    uint8_t Shape;
};
// Global because the hook captures nothing; SetUp empties it for each test.
std::vector<KeyRead> KeyReads;

constexpr uint8_t FieldX = 5;
constexpr uint8_t FieldY = 3;

class FieldEditorTest : public testing::MachineFixture {
  protected:
    void SetUp() override {
        MachineFixture::SetUp();
        KeyReads.clear();
        KeyHookUnit.KeyHook = [] {
            // Recorded before the key is fetched, so an entry shows the state the previous key
            // left.
            KeyReads.push_back({platform::TheMachine().CursorCol(), VideoLayer.CursorShape});
            GetKey();
        };
    }

    // Edits text at column FieldX, row FieldY of the whole screen; Key tells
    // how it ended.
    std::string Edit(const std::string& text, uint8_t kind, const std::string& keys) {
        // Assign sets the length, and the edited width is that length, not 80: trailing blanks in
        // a test's text are part of its field.
        CountedString<80> field;
        field.Assign(text);
        Type(keys);
        GotoWin(FieldX, FieldY);
        FieldEdit(field, static_cast<FieldKind>(kind));
        return std::string(field.View());
    }

    // The cursor's position in the field (1 = the first cell) at each key.
    std::vector<int> Positions() const {
        std::vector<int> positions;
        // Column 4 counted from 0 is the field's first cell: 4 - 4 + 1 = 1.
        for (const KeyRead& read : KeyReads) positions.push_back(read.Col - (FieldX - 1) + 1);
        return positions;
    }

    std::vector<std::string> Tones() const {
        std::vector<std::string> tones;
        for (const std::string& event : machine->Events()) {
            // Position 0 as the search start makes this a test of the prefix.
            if (event.rfind("tone ", 0) == 0) tones.push_back(event);
        }
        return tones;
    }
};

const std::string Beep = "tone 250 100";
const std::string Click = "tone 500 10";

TEST_F(FieldEditorTest, KeyTableByKind) {
    struct Case {
        uint8_t Kind;
        std::string Text;
        std::string Keys;
        std::string Result;
        uint8_t EndKey;
        // For {Home}{Right}{Ins}X{Enter} on ABCD, 4 is where editing starts, 1 and 2 follow the
        // two moves, the second 2 follows Ins, which moves nothing, and 3 follows the typed X.
        std::vector<int> Positions;  // the cursor at each key read
        std::vector<std::string> Tones;
    };
    const std::vector<Case> cases = {
        // Editing starts just after the last non-blank character.
        {0, "ABCD", "{Enter}", "ABCD", 13, {4}, {}},
        {0, "AB  ", "{Enter}", "AB  ", 13, {3}, {}},
        {0, "    ", "{Enter}", "    ", 13, {1}, {}},
        {0, "    ", "ab{Enter}", "ab  ", 13, {1, 2, 3}, {}},
        {0, "ABCD", "{Home}{Right}{Ins}X{Enter}", "AXBC", 13, {4, 1, 2, 2, 3}, {}},
        {0, "ABCD", "{Home}{Ins}XY{Enter}", "XYAB", 13, {4, 1, 1, 2, 3}, {}},
        {0, "ABCD", "{Home}{Right}{Right}{BS}{Enter}", "ACD ", 13, {4, 1, 2, 3, 2}, {}},
        {0, "ABCD", "{Home}{Right}{Del}{Enter}", "ACD ", 13, {4, 1, 2, 2}, {}},
        {0, "ABCD", "{Home}{Right}{C-End}{Enter}", "A   ", 13, {4, 1, 2, 2}, {}},
        {0, "AB  CD", "{Home}{C-Right}{C-Left}{Enter}", "AB  CD", 13, {6, 1, 5, 1}, {}},
        {0,
         "AB CD EF",
         "{C-Left}{C-Left}{C-Left}{C-Left}{Enter}",
         "AB CD EF",
         13,
         {8, 7, 4, 1, 1},
         {}},
        {0, " B CD", "{C-Left}{C-Left}{C-Left}{C-Right}{Enter}", " B CD", 13, {5, 4, 2, 2, 4}, {}},
        {0,
         "AB CD   ",
         "{Home}{C-Right}{C-Right}{C-Right}{Enter}",
         "AB CD   ",
         13,
         {6, 1, 4, 8, 8},
         {}},
        // Refused keys and moves past either end.
        {0, "ABCD", "{Home}{BS}{Left}{Enter}", "ABCD", 13, {4, 1, 1, 1}, {Beep, Beep}},
        {0, "ABC ", "xy{Right}{Enter}", "ABCy", 13, {4, 4, 4, 4}, {Click, Click, Click}},
        {0, "AB  ", "{Tab}{F1}{PgUp}{Enter}", "AB  ", 13, {3, 3, 3, 3}, {Beep, Beep, Beep}},
        // End leaves insert mode.
        {0, "ABC ", "{Home}{Ins}{End}X{Enter}", "ABCX", 13, {4, 1, 1, 4, 4}, {Click}},
        // Exit keys end editing and store the text, like Enter.
        {0, "AB  ", "x{Up}", "ABx ", Keys::Up, {3, 4}, {}},
        {0, "AB  ", "x{Down}", "ABx ", Keys::Down, {3, 4}, {}},
        // Kind 4 stores upper case and allows insert mode.
        {4, "     ", "a1-b{Enter}", "A1-B ", 13, {1, 2, 3, 4, 5}, {}},
        {4, "AB  ", "{Home}{Ins}x{Enter}", "XAB ", 13, {3, 1, 1, 2}, {}},
        // Kinds 1 and 2: digits only, no insert mode.
        {1, "12  ", "a3{Ins}{Enter}", "123 ", 13, {3, 3, 4, 4}, {Beep, Beep}},
        {2, "1234", "{Home}{Right}{Right}{BS}{Enter}", "134 ", 13, {4, 1, 2, 3, 2}, {}},
        {2, "1234", "{Home}{Del}{BS}{Enter}", "234 ", 13, {4, 1, 1, 1}, {Beep}},
        // Kind 3: "-" held at position 4 and stepped over.
        {3,
         "555-1234",
         "{Home}{Right}{Right}{Right}{Left}{Enter}",
         "555-1234",
         13,
         {8, 1, 2, 3, 5, 3},
         {}},
        {3,
         "555-1234",
         "{Home}{Right}{Right}x9{Enter}",
         "559-1234",
         13,
         {8, 1, 2, 3, 3, 5},
         {Beep}},
        {3, "555-1234", "{Home}{Del}{Enter}", " 55-1234", 13, {8, 1, 1}, {}},
        {3,
         "555-1234",
         "{Home}{Right}{Right}{Right}{BS}{Enter}",
         "555-234 ",
         13,
         {8, 1, 2, 3, 5, 3},
         {}},
        {3, "        ", "{Home}1234{Enter}", "123-4   ", 13, {1, 1, 2, 3, 5, 6}, {}},
        {3, "12345678", "{Enter}", "123-5678", 13, {8}, {}},
        {3, "555-1234", "{Ins}{Enter}", "555-1234", 13, {8, 8}, {Beep}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Kind) + " \"" + c.Text + "\" " + c.Keys);
        KeyReads.clear();
        // Events gather over the whole table, so the tones heard earlier are cut off the front
        // before comparing.
        const std::vector<std::string> tonesBefore = Tones();
        EXPECT_EQ(Edit(c.Text, c.Kind, c.Keys), c.Result);
        EXPECT_EQ(Keyboard.Key, c.EndKey);
        EXPECT_EQ(Positions(), c.Positions);
        std::vector<std::string> tones = Tones();
        tones.erase(tones.begin(), tones.begin() + static_cast<long>(tonesBefore.size()));
        EXPECT_EQ(tones, c.Tones);
    }
}

TEST_F(FieldEditorTest, EscLeavesTheCallersTextWhileTheScreenShowsTheEdit) {
    EXPECT_EQ(Edit("AB  ", 0, "xy{Esc}"), "AB  ");
    EXPECT_EQ(Keyboard.Key, Keys::Esc);
    // Editing starts at 3, just after AB, so x and y fill the two blanks.
    EXPECT_EQ(Cells(FieldY, FieldX, 4), "ABxy");
}

TEST_F(FieldEditorTest, FieldIsDrawnInFieldColourAndEditingEndsAtItsFirstCell) {
    // 0x1E occurs once in the scheme, so finding it in a cell shows that the field colour was
    // used.
    SetColourScheme({7, 15, 7, 143, 7, 7, 0x1E, 0x70}, false);
    Edit("AB  ", 0, "{Home}{Ins}x{Enter}");
    EXPECT_EQ(Cells(FieldY, FieldX, 4), "xAB ");
    for (int col = FieldX; col < FieldX + 4; ++col) EXPECT_EQ(AttrAt(FieldY - 1, col - 1), 0x1E);
    // Counted from 0 this is column 9, the first cell after a field in columns 5 to 8.
    EXPECT_NE(AttrAt(FieldY - 1, FieldX + 3), 0x1E);
    EXPECT_EQ(VideoLayer.CursorShape, NormalCursor);
    EXPECT_EQ(VideoLayer.WinX, FieldX);
    EXPECT_EQ(VideoLayer.WinY, FieldY);
    EXPECT_EQ(machine->CursorCol(), FieldX - 1);
}

TEST_F(FieldEditorTest, InsertModeShowsTheLargeCursor) {
    Edit("AB  ", 4, "{Ins}x{Ins}y{Ins}{End}{Enter}");
    std::vector<uint8_t> shapes;
    for (const KeyRead& read : KeyReads) shapes.push_back(read.Shape);
    // Seven keys, seven shapes, each as the key was read: the first Ins turns the large cursor on
    // for x and the next Ins, which turns it off for y; the third Ins turns it on again and End
    // off.
    EXPECT_EQ(shapes, (std::vector<uint8_t>{NormalCursor, LargeCursor, LargeCursor, NormalCursor,
                                            NormalCursor, LargeCursor, NormalCursor}));
    EXPECT_EQ(VideoLayer.CursorShape, NormalCursor);
}

// A length byte above the field's capacity, as a damaged file gives it:
// the whole field is edited and drawn, no cell past it; the byte is kept
// unless the edit changes the text, which then has the full length.
TEST_F(FieldEditorTest, ALengthByteBeyondTheFieldEditsTheFieldAlone) {
    struct Case {
        uint8_t Length;
        const char* Keys;
        uint8_t LengthAfter;
        std::string TextAfter;
    };
    const Case cases[] = {
        {9, "{Enter}", 9, "ABCDEFGH"},
        {200, "{Enter}", 200, "ABCDEFGH"},
        {255, "{Up}", 255, "ABCDEFGH"},
        {200, "xy{Esc}", 200, "ABCDEFGH"},
        {200, "{Home}{C-End}{Enter}", 8, "        "},
        {255, "{Home}z{Enter}", 8, "zBCDEFGH"},
    };
    for (const Case& c : cases) {
        struct {
            CountedString<8> Field;
            // Lies after the field in memory, so a write past its eight characters would change
            // the marks.
            std::array<char, 8> Next;
        } record{};
        record.Field.Assign("ABCDEFGH");
        // Set by hand after Assign, which has already given the field a length of 8.
        record.Field.Length = c.Length;
        record.Next.fill('#');
        const std::string rowBefore = Row(FieldY);
        Type(c.Keys);
        GotoWin(FieldX, FieldY);
        FieldEdit(record.Field, FieldKind::AnyText);
        // The outcome depends on the text: Esc and a bare Enter keep 200, while clearing the field
        // changes it and stores 8.
        EXPECT_EQ(record.Field.Length, c.LengthAfter) << c.Keys;
        EXPECT_EQ(std::string(record.Field.Chars.data(), 8), c.TextAfter) << c.Keys;
        EXPECT_EQ(std::string(record.Next.data(), 8), "########") << c.Keys;
        // The field covers columns 5 to 12; index 12, counted from 0, is the first cell beyond.
        EXPECT_EQ(Row(FieldY).substr(FieldX + 7), rowBefore.substr(FieldX + 7)) << c.Keys;
    }
}

TEST_F(FieldEditorTest, EmptyFieldIsNotEdited) {
    const std::string screen = machine->AttributeText();
    // A mark: the queued Enter must stay unread, or Key would be 13.
    Keyboard.Key = 'q';
    EXPECT_EQ(Edit("", 0, "{Enter}"), "");
    EXPECT_EQ(Keyboard.Key, 'q');
    EXPECT_TRUE(KeyReads.empty());
    EXPECT_EQ(machine->AttributeText(), screen);
}

TEST_F(FieldEditorTest, DataDirectoryFieldOnTheSecondMessageLine) {
    CountedString<67> path;
    std::string start(67, ' ');
    start.replace(0, 3, "C:\\");
    path.Assign(start);
    Type("data{Enter}");
    PushWindow(MessageWindow);
    GotoWin(1, 2);
    FieldEdit(path, FieldKind::UpperCaseText);
    PopWindow();
    EXPECT_EQ(std::string(path.View()), "C:\\DATA" + std::string(60, ' '));
    EXPECT_EQ(Keyboard.Key, Keys::Enter);
    EXPECT_EQ(Row(25).substr(0, 8), "C:\\DATA ");
    // Counted from 0: row 25, column 67, the last cell of the field.
    EXPECT_EQ(AttrAt(24, 66), MessageLines.FieldColour);
    // The cell after C:\, as the text's blanks are skipped from the end.
    EXPECT_EQ(KeyReads.front().Col, 3);
}

TEST_F(FieldEditorTest, AnyKeyInExitKeysEndsEditing) {
    EXPECT_EQ(FieldEditor.ExitKeys.View(), std::string_view("\xC8\xD0"));
    // Without this Tab is refused with a beep; as an exit key it stores the text.
    FieldEditor.ExitKeys.Append("\t");
    EXPECT_EQ(Edit("AB  ", 0, "x{Tab}"), "ABx ");
    EXPECT_EQ(Keyboard.Key, Keys::Tab);
    // Starting the unit again drops the added Tab and leaves Up and Down.
    InitFieldEditor();
    EXPECT_EQ(FieldEditor.ExitKeys.Size(), 2u);
}

}  // namespace
}  // namespace tb
