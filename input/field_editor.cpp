/*
 * Edits a fixed-width text on screen from a working copy, so the caller's field changes only when
 * Accept copies it back. FieldEdit loads the copy, notes the cursor's place and loops: draw if the
 * text changed, place the cursor, wait for a key, let ActOnKey act on it. Routines that change the
 * text set Redraw and leave the drawing to the next pass; Accept and Cancel draw at once, because
 * the loop ends with them.
 */
#include "input/field_editor.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "core/colour_text.h"
#include "core/unit_state.h"
#include "platform/ascii_case.h"
#include "screen/key_hook.h"
#include "screen/keyboard.h"
#include "screen/message_lines.h"
#include "screen/video.h"

namespace tb {

namespace {

[[maybe_unused]] const bool Registered = RegisterUnitState("field_editor", FieldEditor);

constexpr uint8_t DashPosition = 4;

// The state of one edit. Positions count from 1, as the cursor does in the
// field; WorkText[0] is unused.
struct Editor {
    std::array<char, 256> WorkText{};
    FieldKind Kind = FieldKind::AnyText;
    uint8_t FieldLength = 0;
    uint8_t FieldX = 1;
    uint8_t FieldY = 1;
    uint8_t EditPos = 1;
    bool InsertMode = false;
    bool Redraw = false;
    bool Done = false;
};

bool TakesAnyText(const Editor& editor) {
    return editor.Kind == FieldKind::AnyText || editor.Kind == FieldKind::UpperCaseText;
}

void Refuse() {
    Beep(250, 100);
}

void ShowModeCursor(const Editor& editor) {
    SetCursorShape(editor.InsertMode ? LargeCursor : NormalCursor);
}

void Draw(Editor& editor) {
    SetCursorShape(HiddenCursor);
    GotoWin(editor.FieldX, editor.FieldY);
    std::string text = ColourSwitch(MessageLines.FieldColour);
    text.append(editor.WorkText.data() + 1, editor.FieldLength);
    WriteColourText(text);
    editor.Redraw = false;
    ShowModeCursor(editor);
}

// Removes the character at position, shifting the rest left; a blank
// enters at the end.
void RemoveAt(Editor& editor, uint8_t position) {
    // Stops one cell before the end, so i + 1 stays inside the field. Removing position 2 from
    // ABCD gives ACD and a blank.
    for (int i = position; i < editor.FieldLength; ++i) editor.WorkText[i] = editor.WorkText[i + 1];
    editor.WorkText[editor.FieldLength] = ' ';
}

void MoveLeft(Editor& editor) {
    if (editor.EditPos == 1) {
        Refuse();
        return;
    }
    --editor.EditPos;
    // The cursor steps over the dash, from 5 straight to 3.
    if (editor.Kind == FieldKind::Phone && editor.EditPos == DashPosition) --editor.EditPos;
}

void MoveRight(Editor& editor) {
    if (editor.EditPos >= editor.FieldLength) {
        Beep(500, 10);
        return;
    }
    ++editor.EditPos;
    if (editor.Kind == FieldKind::Phone && editor.EditPos == DashPosition) ++editor.EditPos;
}

// Just after the last non-blank character, in overwrite mode.
void MoveToEnd(Editor& editor) {
    editor.EditPos = editor.FieldLength;
    while (editor.EditPos > 0 && editor.WorkText[editor.EditPos] == ' ') --editor.EditPos;
    // ABCD has no blank and leaves the cursor on D; AB with two blanks goes 4, 3, 2 and back to 3.
    // An all-blank field runs down to 0, and this step brings it back to 1.
    if (editor.EditPos < editor.FieldLength) ++editor.EditPos;
    editor.InsertMode = false;
    SetCursorShape(NormalCursor);
}

void Delete(Editor& editor) {
    if (editor.Kind == FieldKind::Phone) {
        // Blanked in place: closing the gap would pull digits across the dash.
        editor.WorkText[editor.EditPos] = ' ';
    } else {
        RemoveAt(editor, editor.EditPos);
    }
    editor.Redraw = true;
}

void Backspace(Editor& editor) {
    if (editor.EditPos == 1) {
        Refuse();
    } else if (TakesAnyText(editor)) {
        MoveLeft(editor);
        Delete(editor);
    } else {
        RemoveAt(editor, static_cast<uint8_t>(editor.EditPos - 1));
        editor.Redraw = true;
        MoveLeft(editor);
    }
}

void PreviousWord(Editor& editor) {
    auto before = [&editor] { return editor.WorkText[editor.EditPos - 1]; };
    while (editor.EditPos > 2 && before() == ' ') --editor.EditPos;
    while (editor.EditPos > 2 && before() != ' ') --editor.EditPos;
    // The loops stop at 2, so the first cell needs its own step. It is taken only if that cell
    // holds a character: in " B CD" the cursor stays on the B at 2.
    if (editor.EditPos == 2 && editor.WorkText[1] != ' ') editor.EditPos = 1;
}

void NextWord(Editor& editor) {
    auto at = [&editor] { return editor.WorkText[editor.EditPos]; };
    while (editor.EditPos < editor.FieldLength && at() != ' ') ++editor.EditPos;
    while (editor.EditPos < editor.FieldLength && at() == ' ') ++editor.EditPos;
}

void BlankToEnd(Editor& editor) {
    // An int, because a uint8_t counter would wrap at a FieldLength of 255 and never end the loop.
    for (int i = editor.EditPos; i <= editor.FieldLength; ++i) editor.WorkText[i] = ' ';
    editor.Redraw = true;
}

void ToggleInsert(Editor& editor) {
    if (!TakesAnyText(editor)) {
        Refuse();
        return;
    }
    editor.InsertMode = !editor.InsertMode;
    ShowModeCursor(editor);
}

void TypeCharacter(Editor& editor, uint8_t code) {
    bool digit = code >= '0' && code <= '9';
    if (!digit && !(TakesAnyText(editor) && code >= 0x20 && code <= 0x7E)) {
        Refuse();
        return;
    }
    if (editor.Kind == FieldKind::UpperCaseText) code = UpperAscii(code);
    if (editor.InsertMode) {
        // Runs from the end down so that a character is moved before its cell is overwritten; the
        // last one drops out. X inserted at 2 turns ABCD into AXBC.
        for (int i = editor.FieldLength; i > editor.EditPos; --i) {
            editor.WorkText[i] = editor.WorkText[i - 1];
        }
    }
    editor.WorkText[editor.EditPos] = static_cast<char>(code);
    editor.Redraw = true;
    // On the last cell the cursor stays and the click sounds, so a further character replaces this
    // one: xy typed at the end of "ABC " leaves ABCy.
    MoveRight(editor);
}

void Accept(Editor& editor, std::span<char> field) {
    editor.Done = true;
    std::copy_n(editor.WorkText.begin() + 1, editor.FieldLength, field.begin());
    Draw(editor);
}

void Cancel(Editor& editor) {
    editor.Done = true;
    // Leaves the edited text on screen although the field keeps the old one.
    Draw(editor);
}

void ActOnKey(Editor& editor, std::span<char> field) {
    // Comes before the switch, so an exit key overrides any editing meaning it has there.
    if (FieldEditor.ExitKeys.View().find(static_cast<char>(Keyboard.Key)) !=
        std::string_view::npos) {
        Accept(editor, field);
        return;
    }
    switch (Keyboard.Key) {
        case Keys::Enter:
            Accept(editor, field);
            break;
        case Keys::Esc:
            Cancel(editor);
            break;
        case Keys::Backspace:
            Backspace(editor);
            break;
        case Keys::Left:
            MoveLeft(editor);
            break;
        case Keys::Right:
            MoveRight(editor);
            break;
        case Keys::Home:
            editor.EditPos = 1;
            break;
        case Keys::End:
            MoveToEnd(editor);
            break;
        case Keys::Ins:
            ToggleInsert(editor);
            break;
        case Keys::Del:
            Delete(editor);
            break;
        case Keys::CtrlLeft:
            PreviousWord(editor);
            break;
        case Keys::CtrlRight:
            NextWord(editor);
            break;
        case Keys::CtrlEnd:
            BlankToEnd(editor);
            break;
        default:
            TypeCharacter(editor, Keyboard.Key);
            break;
    }
}

}  // namespace

void InitFieldEditor() {
    FieldEditor = {};
    const char keys[] = {static_cast<char>(Keys::Up), static_cast<char>(Keys::Down)};
    FieldEditor.ExitKeys.Assign(std::string_view(keys, sizeof keys));
}

void FieldEdit(std::span<char> field, FieldKind kind) {
    if (field.empty()) return;
    Editor editor;
    editor.Kind = kind;
    // Positions are bytes, so of a longer field only the first 255 characters are edited and the
    // rest stays as it is.
    editor.FieldLength = static_cast<uint8_t>(std::min<std::size_t>(field.size(), 255));
    std::copy_n(field.begin(), editor.FieldLength, editor.WorkText.begin() + 1);
    ReadCursor();
    editor.FieldX = VideoLayer.WinX;
    editor.FieldY = VideoLayer.WinY;
    MoveToEnd(editor);
    editor.Redraw = true;
    while (!editor.Done) {
        // Restored on each pass, before drawing and before the key is read: loaded text or a shift
        // can leave another character there, and the copy that an ending key accepts then holds
        // the dash. 12345678 becomes 123-5678.
        if (kind == FieldKind::Phone) editor.WorkText[DashPosition] = '-';
        if (editor.Redraw) Draw(editor);
        GotoWin(static_cast<uint8_t>(editor.FieldX + editor.EditPos - 1), editor.FieldY);
        CallKeyHook();
        ActOnKey(editor, field);
    }
    SetCursorShape(NormalCursor);
    GotoWin(editor.FieldX, editor.FieldY);
}

}  // namespace tb
