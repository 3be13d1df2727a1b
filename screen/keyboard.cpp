/*
 * Waits for a key while keeping the clock and lock indicators current, then turns the stroke into
 * the fields of Keyboard. GetKey repeats IdleStep until the machine has a key; the idle drawing
 * compares the time and lock flags with the values last drawn and saves the prompt's window and
 * cursor around each drawing. ReadYesNo goes through the key hook instead and looks only at the
 * UpKey left behind.
 */
#include "screen/keyboard.h"

#include <string>

#include "core/unit_state.h"
#include "input/dates.h"
#include "input/number_format.h"
#include "platform/ascii_case.h"
#include "platform/machine/machine.h"
#include "screen/key_hook.h"
#include "screen/message_lines.h"
#include "screen/video.h"

namespace tb {

namespace {

[[maybe_unused]] const bool Registered = RegisterUnitState("keyboard", Keyboard);
// These are references into Keyboard, so the whole assignment in InitKeyboard resets them too.
bool& ClockShown = Keyboard.ClockShown;
uint16_t& LastHour = Keyboard.LastHour;
uint16_t& LastMinute = Keyboard.LastMinute;
uint8_t& LastLocks = Keyboard.LastLocks;

// The position and cursor of the interrupted prompt, kept across an idle
// drawing on the status line.
struct ScreenContext {
    uint8_t X;
    uint8_t Y;
    uint8_t Shape;
};

// The window is pushed before the cursor is read, so the saved position belongs to the
// whole-screen window.
ScreenContext SaveScreenContext() {
    PushWindow(WholeScreenWindow);
    ReadCursor();
    ScreenContext context{VideoLayer.WinX, VideoLayer.WinY, VideoLayer.CursorShape};
    SetCursorShape(HiddenCursor);
    return context;
}

// The move comes before PopWindow because the saved position counts in the whole-screen window.
void RestoreScreenContext(const ScreenContext& context) {
    GotoWin(context.X, context.Y);
    PopWindow();
    SetCursorShape(context.Shape);
}

std::string ClockText(uint8_t hour, uint8_t minute) {
    std::string text(DayNames[Dates.Today.DayOfWeek % 7]);
    text += ' ';
    text += DateToText(Dates.Today, 2);
    // Hours 0 and 12 both show as 12; 15 gives 3, padded with blanks.
    int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    text += IntToText(static_cast<int16_t>(hour12), ' ', 3);
    text += ':';
    text += IntToText(minute, '0', 2);
    text += hour < 12 ? 'a' : 'p';
    text += 'm';
    if (text.size() > 23) text.resize(23);
    return text;
}

// Draws only when the hour or minute differs from the last drawing.
void DrawClock() {
    platform::DateTime now = platform::TheMachine().Now();
    ClockShown = true;
    if (now.Hour == LastHour && now.Minute == LastMinute) return;
    GetToday(Dates.Today);
    LastHour = now.Hour;
    LastMinute = now.Minute;
    ScreenContext context = SaveScreenContext();
    GotoWin(58, 23);
    SetCurrentAttr(MessageLines.FieldColour);
    WriteColourText(ClockText(now.Hour, now.Minute));
    RestoreScreenContext(context);
}

void EraseClock() {
    ClockShown = false;
    ScreenContext context = SaveScreenContext();
    GotoWin(58, 23);
    // The first 23 bytes are a two-byte colour switch and 21 double lines, the width of the clock
    // text.
    WriteColourText(MessageLines.SeparatorLine.View().substr(0, 23));
    RestoreScreenContext(context);
}

template <size_t N>
void DrawIndicator(uint8_t x, bool on, const CountedString<N>& indicator) {
    GotoWin(x, 23);
    if (on) {
        WriteColourText(indicator.View());
    } else {
        // Size counts the colour switch too: "Caps" is 6 bytes, so the blank is the switch and
        // four lines.
        MessageLines.IndicatorBlank.SetLength(indicator.Size());
        WriteColourText(MessageLines.IndicatorBlank.View());
    }
}

void DrawLockIndicators() {
    uint8_t flags = platform::TheMachine().KeyboardFlags();
    if (flags == LastLocks) return;
    ScreenContext context = SaveScreenContext();
    DrawIndicator(39, (flags & platform::CapsLockFlag) != 0, MessageLines.CapsIndicator);
    DrawIndicator(47, (flags & platform::NumLockFlag) != 0, MessageLines.NumIndicator);
    Keyboard.ScrollLockOn = (flags & platform::ScrollLockFlag) != 0;
    DrawIndicator(52, Keyboard.ScrollLockOn, MessageLines.ScrollIndicator);
    LastLocks = flags;
    RestoreScreenContext(context);
}

}  // namespace

void InitKeyboard() {
    Keyboard = {};
}

void IdleStep() {
    if (KeyHookUnit.ClockOn) {
        DrawClock();
    } else if (ClockShown) {
        EraseClock();
    }
    DrawLockIndicators();
}

void GetKey() {
    platform::Machine& machine = platform::TheMachine();
    // No minute is 0xFF, so the first idle pass draws the clock afresh if it is on.
    LastLocks = 0xFF;
    LastMinute = 0xFF;
    for (;;) {
        IdleStep();
        if (machine.KeyWaiting()) break;
        machine.IdleWait();
    }
    platform::KeyStroke stroke = machine.ReadKey();
    if (stroke.Char == 0 && stroke.Scan != 0) {
        // Up has scan code 0x48 and becomes 0xC8; Ctrl-PgUp has 0x84, which is kept as it is.
        Keyboard.Key = stroke.Scan < 0x7F ? static_cast<uint8_t>(stroke.Scan + 0x80) : stroke.Scan;
        Keyboard.Extended = true;
    } else {
        Keyboard.Key = stroke.Char;
        Keyboard.Extended = false;
    }
    Keyboard.IsDigit = Keyboard.Key >= '0' && Keyboard.Key <= '9';
    // Means something only when IsDigit is set; for other keys the subtraction gives an unrelated
    // number.
    Keyboard.DigitValue = static_cast<uint8_t>(Keyboard.Key - '0');
    Keyboard.UpKey = UpperAscii(Keyboard.Key);
}

// The hook must hold a procedure that sets UpKey, or the loop has nothing new to test. Key ends up
// in upper case, so a caller can tell N from Esc after a false result.
bool ReadYesNo() {
    do {
        CallKeyHook();
    } while (Keyboard.UpKey != Keys::Esc && Keyboard.UpKey != 'N' && Keyboard.UpKey != 'Y');
    Keyboard.Key = Keyboard.UpKey;
    return Keyboard.Key == 'Y';
}

}  // namespace tb
