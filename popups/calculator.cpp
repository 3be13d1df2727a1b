/*
 * Runs a pop-up adding machine on two values: register 0, which is the display, and
 * Calculator.Operand, the left side of the operation waiting in PendingOperator. RunCalculator
 * loops over EditAmount; an operator key goes to TakeOperator, and then RunCommand is given the
 * key's UpKey form. Both report through TapeLine, which needs the calculator window to be current.
 * The loop ends on Keyboard.Key, so handlers blank that key when it must not act again.
 */
#include "popups/calculator.h"

#include <string>
#include <string_view>
#include <utility>

#include "core/unit_state.h"
#include "popups/amount_entry.h"
#include "popups/print_control.h"
#include "screen/key_hook.h"
#include "screen/keyboard.h"
#include "screen/message_lines.h"
#include "screen/screen_regions.h"
#include "screen/video.h"
#include "screen/window_image.h"

namespace tb {

namespace {

[[maybe_unused]] const bool Registered = RegisterUnitState("calculator", Calculator);

constexpr uint16_t CalculatorTopic = 2;
constexpr std::size_t TapeLineCapacity = 31;
constexpr uint8_t Blank = ' ';

// Writes one line of the tape at the bottom of the window, scrolls it up
// and prints it while the tape is on.
void TapeLine(const Real6& value, std::string_view label) {
    // The line is written on the entry field's own row; the scroll then lifts it onto the tape and
    // frees the row for the next entry.
    GotoWin(2, VideoLayer.WindowHeight);
    std::string line = AmountText(value, AmountWidth, AmountDecimals) + " ";
    line.append(label);
    if (line.size() > TapeLineCapacity) line.resize(TapeLineCapacity);
    WriteColourText(line);
    ScrollWindowUp();
    if (!AmountEntry.TapeOn) return;
    PrintText(line + "\r\n");
    // TapeOn was true at the check above, so this toggle switches the tape off and later lines go
    // to the window alone.
    if (PrintControl.PrintAborted) ToggleTape();
}

std::string LabelOf(uint8_t first, uint8_t second) {
    return {static_cast<char>(first), static_cast<char>(second)};
}

// A result that does not fit a Real6 is refused like a division by zero:
// register 0 keeps its value.
void RefuseResult() {
    Beep(500, 150);
}

void Store(Real6Status status, const Real6& result) {
    if (status == Real6Status::Ok) {
        AmountEntry.Registers[0] = result;
    } else {
        RefuseResult();
    }
}

// The pending operation with register 0 as its second operand.
void RunOperation(uint8_t op) {
    Real6& display = AmountEntry.Registers[0];
    Real6 result = Real6Zero;
    switch (op) {
        case '+':
            // The second operand goes on the tape first, because Store overwrites register 0 with
            // the result.
            TapeLine(display, "+ ");
            Store(Real6Add(Calculator.Operand, display, result), result);
            break;
        case '-':
            TapeLine(display, "- ");
            Store(Real6Subtract(Calculator.Operand, display, result), result);
            break;
        case '*':
            TapeLine(display, "* ");
            Store(Real6Multiply(Calculator.Operand, display, result), result);
            break;
        case '/':
            // Tested before the tape line, so a refused divisor is not listed: 8/0= writes "8.00
            // /", beeps, and then writes "0.00 =".
            if (Real6IsZero(display)) {
                RefuseResult();
                break;
            }
            TapeLine(display, "\xF6 ");
            Store(Real6Divide(Calculator.Operand, display, result), result);
            break;
        // Enter can be pending too. In 5 Enter 3 + it computes nothing, so the 3 stays in register
        // 0 and becomes the next operand.
        default:
            break;
    }
}

bool IsOperatorKey(uint8_t key) {
    return key == Keys::Enter || key == '*' || key == '+' || key == '-' || key == '/' || key == '=';
}

// An operator key takes the typed value into register 0, runs the pending
// operation and makes the key the next one; Enter or "=" totals.
void TakeOperator(const Real6& typed) {
    AmountEntry.Registers[0] = typed;
    // The first operator of a calculation finds nothing pending and writes no line. In 1+2+3= the
    // second plus writes "1.00 +" and "2.00 +", and the sum 3 becomes the next operand.
    if (Calculator.PendingOperator != Blank) {
        TapeLine(Calculator.Operand, LabelOf(Calculator.PendingOperator, Blank));
        RunOperation(Calculator.PendingOperator);
    }
    Calculator.Operand = AmountEntry.Registers[0];
    // PendingOperator must still hold the old operation here. After a total the blanked key is
    // what the last line stores, so nothing is pending; with nothing to total, Enter or "="
    // becomes pending itself.
    if ((Keyboard.Key == Keys::Enter || Keyboard.Key == '=') &&
        Calculator.PendingOperator != Blank) {
        TapeLine(AmountEntry.Registers[0], "= ");
        Calculator.Operand = Real6Zero;
        Keyboard.Key = Blank;
    }
    Calculator.PendingOperator = Keyboard.Key;
}

// The whole part of value, toward zero, at any magnitude: the nearest
// whole number, stepped back by one where it was rounded away from zero.
Real6 IntegerPart(const Real6& value) {
    Real6 whole = Real6Zero;
    // Rounding gives 8 for 7.75 and -8 for -7.75; the comparisons below step these back to 7 and
    // -7.
    Real6FromDecimal(Real6ToFixed(value, 0), whole);
    const Real6 one = Real6FromInt(1);
    if (Real6IsNegative(value) && Real6Compare(whole, value) < 0) {
        Real6Add(whole, one, whole);
    } else if (!Real6IsNegative(value) && Real6Compare(whole, value) > 0) {
        Real6Subtract(whole, one, whole);
    }
    return whole;
}

void StoreRegister() {
    SetCurrentAttr(MessageLines.FieldColour);
    GotoWin(2, VideoLayer.WindowHeight);
    WriteColourText("    Store Reg");
    CallKeyHook();
    // Another key abandons the store and stays in Keyboard.Key, so ESC at this prompt also ends
    // the calculator.
    if (!Keyboard.IsDigit) return;
    AmountEntry.Registers[Keyboard.DigitValue] = AmountEntry.Registers[0];
    TapeLine(AmountEntry.Registers[0], LabelOf('S', Keyboard.Key));
}

void RecallRegister() {
    Real6 recalled = AmountEntry.Registers[0];
    PickRegister(recalled);
    if (Keyboard.IsDigit) {
        AmountEntry.Registers[0] = recalled;
        TapeLine(AmountEntry.Registers[0], LabelOf('R', Keyboard.Key));
    }
    // ESC in the registers window must not close the calculator.
    Keyboard.Key = Blank;
}

void RunCommand(uint8_t command) {
    Real6& display = AmountEntry.Registers[0];
    Real6 result = Real6Zero;
    switch (command) {
        case 'C':
            display = Real6Zero;
            Calculator.Operand = Real6Zero;
            TapeLine(display, "Cl");
            Calculator.PendingOperator = Blank;
            break;
        case 'G':
            display = Real6Negate(display);
            TapeLine(display, "\xF1 ");
            break;
        case 'I':
            if (Real6IsZero(display) ||
                Real6Divide(Real6FromInt(1), display, result) != Real6Status::Ok) {
                RefuseResult();
                break;
            }
            display = result;
            TapeLine(display, "In");
            break;
        case 'T':
            display = IntegerPart(display);
            TapeLine(display, "Tr");
            break;
        case 'W':
            std::swap(display, Calculator.Operand);
            TapeLine(display, "Sw");
            break;
        case 'F':
            // The whole part is cut toward zero, so the fraction keeps its sign: -7.75 less -7
            // leaves -0.75.
            Real6Subtract(display, IntegerPart(display), display);
            TapeLine(display, "Fr");
            break;
        case 'R':
            RecallRegister();
            break;
        case 'S':
            StoreRegister();
            break;
        case 'P':
            // The tape shows the rate, the display the result: 15 on an operand of 200 gives 200 *
            // 15 / 100 = 30. The operand and the pending operator stay, so 200+15P= totals 230.
            TapeLine(display, "% ");
            if (Real6Multiply(Calculator.Operand, display, result) == Real6Status::Ok) {
                Store(Real6Divide(result, Real6FromInt(100), result), result);
            } else {
                RefuseResult();
            }
            break;
        default:
            break;
    }
}

}  // namespace

void InitCalculator() {
    // Both states are assigned before the windows are built, because the images live inside them
    // and would be wiped by a later assignment.
    AmountEntry = {};
    Calculator = {};
    BuildCalculatorWindows(0x70, 0x07, 25, 8);
}

void BuildCalculatorWindows(uint8_t frame, uint8_t text, uint8_t left, uint8_t top) {
    // The interior is 18 cells by 15 rows; the frame adds one cell on each side, which makes the
    // image 20 by 17.
    SetWindowRect(CalculatorWindow,
                  {left, top, static_cast<uint8_t>(left + 17), static_cast<uint8_t>(top + 14)});
    SetWindowRect(RegistersWindow,
                  {static_cast<uint8_t>(left + 1), static_cast<uint8_t>(top + 2),
                   static_cast<uint8_t>(left + 16), static_cast<uint8_t>(top + 11)});
    FillFramedImage(Calculator.CalculatorImage.data(), CalculatorImageRows, CalculatorImageCols,
                    "\xD5\xCD\xCD\xAF CALCULATOR \xAE\xCD\xCD\xB8",
                    "\xD4\xCD\xCD\xCD ESC to Exit \xCD\xCD\xBE", frame, text);
    FillFramedImage(AmountEntry.RegistersImage.data(), RegistersImageRows, RegistersImageCols,
                    "\xD5\xCD\xCD\xAF registers \xAE\xCD\xB8", "\xD4 Press Reg Numb \xBE", frame,
                    text);
}

void RunCalculator() {
    AmountEntry.CalculatorActive = true;
    PushTopic(CalculatorTopic);
    const uint8_t keptShape = VideoLayer.CursorShape;
    SetCursorShape(NormalCursor);
    ReadCursor();
    const uint8_t keptX = VideoLayer.WinX;
    const uint8_t keptY = VideoLayer.WinY;
    SetRegion(CalculatorWindow, true);
    // Swaps the picture with the screen, so CalculatorImage holds the covered cells during the
    // run. The same exchange at the end puts them back and keeps the tape for the next opening.
    ExchangeRegion(Calculator.CalculatorImage.data());
    PushWindow(CalculatorWindow);

    do {
        GotoWin(2, VideoLayer.WindowHeight);
        Real6 typed = AmountEntry.Registers[0];
        EditAmount(typed, true);
        // Only an operator key takes the typed value.
        if (IsOperatorKey(Keyboard.Key)) TakeOperator(typed);
        // Operator keys come through here too and match no command. Commands work on register 0,
        // not on typed, so 5G drops the 5 and negates the old display.
        RunCommand(Keyboard.UpKey);
    } while (Keyboard.Key != Keys::Esc);

    Keyboard.Key = Blank;
    if (AmountEntry.TapeOn) ToggleTape();
    SetRegion(CalculatorWindow, true);
    ExchangeRegion(Calculator.CalculatorImage.data());
    PopTopic();
    PopWindow();
    // The kept position belongs to the caller's window, so it is set only after PopWindow.
    GotoWin(keptX, keptY);
    SetCursorShape(keptShape);
    AmountEntry.CalculatorActive = false;
}

}  // namespace tb
