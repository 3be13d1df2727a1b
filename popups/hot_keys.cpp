#include "popups/hot_keys.h"

#include <cstdint>

#include "core/unit_state.h"
#include "input/date_picker.h"
#include "popups/amount_entry.h"
#include "popups/calculator.h"
#include "popups/help_viewer.h"
#include "popups/printer_setup.h"
#include "popups/window_mover.h"
#include "screen/keyboard.h"
#include "screen/message_lines.h"
#include "screen/video.h"

namespace tb {

namespace {

[[maybe_unused]] const bool Registered = RegisterUnitState("hot_keys", HotKeys);

constexpr uint8_t F9Key = 0xC3;
constexpr uint8_t Blank = ' ';

// Topics: none set, the date picker's, the phone directory's and the
// printer set-up's own.
constexpr uint16_t NoTopic = 0;
constexpr uint16_t SelectDateTopic = 1;
constexpr uint16_t PhoneDirectoryTopic = 19;
constexpr uint16_t PrinterSetUpTopic = 27;

// Opens the tool of an extended key, unless the tool would open inside
// itself or there is no topic to show help for; true when the key was
// consumed and the reader waits for the next one.
bool ServeToolKey() {
    switch (Keyboard.Key) {
        case Keys::F1:
            if (MessageLines.CurrentTopic == NoTopic) return false;
            ShowHelp();
            return true;
        case Keys::F10:
            if (AmountEntry.CalculatorActive) return false;
            RunCalculator();
            return true;
        case F9Key:
            if (MessageLines.CurrentTopic == SelectDateTopic) return false;
            PickDate(HotKeys.HotKeyDate, "");
            return true;
        case Keys::ShiftF1:
            if (MessageLines.CurrentTopic == PrinterSetUpTopic) return false;
            PrinterSetup();
            // The phone directory takes the set-up's end as a blank key.
            if (MessageLines.CurrentTopic != PhoneDirectoryTopic) return true;
            Keyboard.Key = Blank;
            return false;
        default:
            return false;
    }
}

// The digits of the numeric keypad as the arrows they stand on.
void DigitsAsArrows() {
    switch (Keyboard.Key) {
        case '8':
            Keyboard.Key = Keys::Up;
            break;
        case '2':
            Keyboard.Key = Keys::Down;
            break;
        case '4':
            Keyboard.Key = Keys::Left;
            break;
        case '6':
            Keyboard.Key = Keys::Right;
            break;
        default:
            break;
    }
}

bool IsArrow(uint8_t key) {
    return key == Keys::Up || key == Keys::Down || key == Keys::Left || key == Keys::Right;
}

// The windows that the arrows move while Scroll Lock is on.
bool IsMovable(uint16_t window) {
    switch (window) {
        case 10:
        case 11:
        case 13:
        case 21:
        case 22:
        case 29:
            return true;
        default:
            return false;
    }
}

}  // namespace

void ReadKeyWithHotKeys() {
    for (;;) {
        GetKey();
        if (Keyboard.Extended && !HelpViewer.HelpActive && ServeToolKey()) continue;
        if (Keyboard.ScrollLockOn) {
            DigitsAsArrows();
            if (IsArrow(Keyboard.Key) && IsMovable(VideoLayer.CurrentWindow)) {
                MoveWindow();
                continue;
            }
        }
        return;
    }
}

}  // namespace tb
