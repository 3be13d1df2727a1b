// The one-line field editor: a fixed-width text edited in place at the
// cursor, in overwrite or insert mode, ended by Enter, Esc or an exit key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/counted_string.h"

namespace tb {

// The unit's state, assigned whole by InitFieldEditor.
struct FieldEditorState {
    // Keys that end editing like Enter, so that a form can move between fields.
    CountedString<15> ExitKeys;
    bool operator==(const FieldEditorState&) const = default;
};
inline FieldEditorState FieldEditor;

// Start-up: the exit keys are Up and Down.
void InitFieldEditor();

// What a field takes, numbered as the suite numbers its field kinds.
enum class FieldKind : uint8_t {
    AnyText = 0,        // any printable character
    Digits = 1,         // "0" to "9" only
    DigitsAlso = 2,     // the same as Digits
    Phone = 3,          // digits only, with a "-" kept at position 4
    UpperCaseText = 4,  // any printable character, stored in upper case
};

// Edits the text at the output position of the current window; the text
// changes only when the edit is accepted (Enter or an exit key), and the
// key that ended it is left in Key. A text of length 0 is not edited.
void FieldEdit(std::span<char> field, FieldKind kind);

// A length byte above the capacity (read from a damaged file) edits the
// whole field and is kept as it was unless the edit changes the text; a
// changed text then takes the field's full length.
template <std::size_t N>
void FieldEdit(CountedString<N>& field, FieldKind kind) {
    const CountedString<N> before = field;
    FieldEdit(std::span<char>(field.Chars.data(), field.Size()), kind);
    if (field.View() != before.View()) field.SetLength(field.Size());
}

}  // namespace tb
