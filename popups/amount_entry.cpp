#include "popups/amount_entry.h"

#include <string>
#include <string_view>

#include "core/colour_text.h"
#include "core/unit_state.h"
#include "input/number_format.h"
#include "popups/print_control.h"
#include "screen/key_hook.h"
#include "screen/keyboard.h"
#include "screen/message_lines.h"
#include "screen/screen_regions.h"
#include "screen/video.h"

namespace tb {

namespace {

[[maybe_unused]] const bool Registered = RegisterUnitState("amount_entry", AmountEntry);

constexpr std::size_t EditTextCapacity = 13;
constexpr uint8_t WholeWidth = 5;

// What one call of EditAmount works on.
struct AmountField {
    std::string EditText;           // the characters typed, at most 13
    std::size_t PointPosition = 0;  // 1-based position of "." in it, 0 when none
    std::string Shown;              // the value as the field shows it
    uint8_t X = 0;                  // the field's output position
    uint8_t Y = 0;
    uint8_t Width = AmountWidth;
    uint8_t Decimals = AmountDecimals;
};

enum class KeyOutcome { Taken, Refused, Ends };

void RefuseKey() {
    Beep(100, 100);
}

std::size_t PointPositionIn(const std::string& text) {
    const std::size_t at = text.find('.');
    return at == std::string::npos ? 0 : at + 1;
}

// Writes the shown text and the tape indicator, then puts the cursor on
// the last character of the number.
void ShowAmountField(const AmountField& field) {
    std::string text = ColourSwitch(MessageLines.FieldColour) + field.Shown;
    if (AmountEntry.TapeOn) {
        text.append(MessageLines.HighlightSwitch.View()).append("Pr");
    } else {
        text.append(MessageLines.NormalSwitch.View()).append("  ");
    }
    GotoWin(field.X, field.Y);
    WriteColourText(text);
    GotoWin(static_cast<uint8_t>(VideoLayer.WinX - 3), VideoLayer.WinY);
}

// The edit text becomes the plain digits of value, so that editing goes on
// from them.
void TextFromValue(AmountField& field, const Real6& value) {
    field.EditText = Real6ToFixed(value, field.Decimals);
    if (field.EditText.size() > EditTextCapacity) field.EditText.resize(EditTextCapacity);
    field.PointPosition = PointPositionIn(field.EditText);
}

// The number the edit text reads; false, with number untouched, when the
// text is empty or no number.
bool ReadEditText(const std::string& text, Real6& number) {
    if (text.empty()) return false;
    bool syntaxOk = false;
    Real6 read = Real6Zero;
    if (Real6FromDecimal(text, read, &syntaxOk) != Real6Status::Ok || !syntaxOk) return false;
    number = read;
    return true;
}

// Shows what has been typed: the value right-aligned as usual, but moved
// right so that only the decimals typed so far are visible.
void ShowEditText(AmountField& field, Real6& working) {
    field.PointPosition = PointPositionIn(field.EditText);
    working = Real6Zero;
    ReadEditText(field.EditText, working);
    field.Shown = AmountText(working, field.Width, field.Decimals);
    // "Overflow" too: shifted and kept 13 long, it leaves no digit of the
    // display before it in the field.
    if (field.Decimals > 0) {
        std::size_t pad = 3;
        if (field.PointPosition != 0) {
            const std::size_t typedDecimals = field.EditText.size() - field.PointPosition;
            pad = typedDecimals < 2 ? 2 - typedDecimals : 0;
        }
        field.Shown.insert(0, pad, ' ');
        field.Shown.resize(AmountWidth, ' ');
    }
    ShowAmountField(field);
}

bool StartsEditing(bool decimals) {
    return Keyboard.UpKey == Keys::Backspace || Keyboard.IsDigit || Keyboard.UpKey == 'R' ||
           Keyboard.UpKey == Keys::Del || (decimals && Keyboard.Key == '.');
}

KeyOutcome HandleKey(AmountField& field, Real6& working, bool decimals) {
    if (Keyboard.UpKey == 'R' && !AmountEntry.CalculatorActive) {
        PickRegister(working);
        if (Keyboard.IsDigit) TextFromValue(field, working);
        Beep(500, 50);
        return KeyOutcome::Taken;
    }
    if (Keyboard.IsDigit || Keyboard.Key == '.') {
        if (field.EditText.size() >= EditTextCapacity) return KeyOutcome::Refused;
        if (Keyboard.Key == '.') {
            if (!decimals || field.PointPosition != 0) return KeyOutcome::Refused;
        } else if (field.PointPosition != 0 &&
                   field.EditText.size() - field.PointPosition >= AmountDecimals) {
            return KeyOutcome::Refused;
        }
        // The digit itself: with Scroll Lock on, the hot-key reader has put
        // an arrow's code in Key and left the digit in DigitValue.
        field.EditText += Keyboard.IsDigit ? static_cast<char>('0' + Keyboard.DigitValue) : '.';
        return KeyOutcome::Taken;
    }
    if (Keyboard.Key == Keys::Backspace || Keyboard.Key == Keys::Del) {
        if (field.EditText.empty()) return KeyOutcome::Refused;
        field.EditText.pop_back();
        return KeyOutcome::Taken;
    }
    if (Keyboard.Key == Keys::CtrlP) {
        if (!AmountEntry.CalculatorActive) return KeyOutcome::Refused;
        ToggleTape();
        return KeyOutcome::Taken;
    }
    return KeyOutcome::Ends;
}

}  // namespace

std::string AmountText(const Real6& value, uint8_t width, uint8_t decimals) {
    return RealToText(value, true, width, decimals);
}

void EditAmount(Real6& value, bool decimals) {
    AmountField field;
    field.Width = decimals ? AmountWidth : WholeWidth;
    field.Decimals = decimals ? AmountDecimals : 0;
    ReadCursor();
    field.X = VideoLayer.WinX;
    field.Y = VideoLayer.WinY;
    Real6 working = value;

    for (;;) {
        field.Shown = AmountText(working, field.Width, field.Decimals);
        ShowAmountField(field);
        CallKeyHook();
        if (Keyboard.Key != Keys::CtrlP) break;
        ToggleTape();
    }
    if (!StartsEditing(decimals)) return;
    // Backspace or Del edits the digits of the value; anything else
    // replaces it.
    if (Keyboard.Key == Keys::Backspace || Keyboard.Key == Keys::Del) TextFromValue(field, working);

    for (;;) {
        const KeyOutcome outcome = HandleKey(field, working, decimals);
        if (outcome == KeyOutcome::Refused) {
            RefuseKey();
        } else {
            ShowEditText(field, working);
        }
        if (outcome == KeyOutcome::Ends) break;
        CallKeyHook();
    }
    ReadEditText(field.EditText, value);
}

void PickRegister(Real6& value) {
    SetRegion(RegistersWindow, true);
    ExchangeRegion(AmountEntry.RegistersImage.data());
    PushWindow(RegistersWindow);
    SetCursorShape(HiddenCursor);
    for (int i = 0; i < RegisterCount; ++i) {
        GotoWin(1, static_cast<uint8_t>(i + 1));
        std::string line = " " + ColourSwitch(0x0F) + static_cast<char>('0' + i) + " " +
                           ColourSwitch(0x07) +
                           AmountText(AmountEntry.Registers[i], AmountWidth, AmountDecimals);
        WriteColourText(line);
    }
    PopWindow();
    CallKeyHook();
    if (Keyboard.IsDigit) value = AmountEntry.Registers[Keyboard.DigitValue];
    SetRegion(RegistersWindow, true);
    ExchangeRegion(AmountEntry.RegistersImage.data());
    SetCursorShape(NormalCursor);
}

void ToggleTape() {
    if (AmountEntry.TapeOn) {
        ClosePrinter();
    } else {
        OpenPrinter();
    }
    AmountEntry.TapeOn = !AmountEntry.TapeOn;
}

}  // namespace tb
