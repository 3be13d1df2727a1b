// Keyboard reading: one 8-bit key code per key with its derived facts, and
// the idle work done while a key is awaited (the clock and the lock
// indicators on the status line).
#pragma once

#include <cstdint>

namespace tb {

// Key codes: a character code, or 80h plus the scan code of an extended key.
namespace Keys {
constexpr uint8_t Break = 3;
constexpr uint8_t Backspace = 8;
constexpr uint8_t Tab = 9;
constexpr uint8_t Enter = 13;
constexpr uint8_t CtrlP = 16;
constexpr uint8_t Esc = 27;
constexpr uint8_t F1 = 0xBB;
constexpr uint8_t F10 = 0xC4;
constexpr uint8_t Home = 0xC7;
constexpr uint8_t Up = 0xC8;
constexpr uint8_t PgUp = 0xC9;
constexpr uint8_t Left = 0xCB;
constexpr uint8_t Right = 0xCD;
constexpr uint8_t End = 0xCF;
constexpr uint8_t Down = 0xD0;
constexpr uint8_t PgDn = 0xD1;
constexpr uint8_t Ins = 0xD2;
constexpr uint8_t Del = 0xD3;
constexpr uint8_t ShiftF1 = 0xD4;
constexpr uint8_t CtrlLeft = 0xF3;
constexpr uint8_t CtrlRight = 0xF4;
constexpr uint8_t CtrlEnd = 0xF5;
constexpr uint8_t CtrlPgDn = 0xF6;
constexpr uint8_t CtrlHome = 0xF7;
constexpr uint8_t CtrlPgUp = 0x84;
}  // namespace Keys

// The unit's state, assigned whole by InitKeyboard.
struct KeyboardState {
    uint8_t Key = 0;
    bool Extended = false;
    bool IsDigit = false;
    uint8_t DigitValue = 0;
    uint8_t UpKey = 0;
    bool ScrollLockOn = false;
    // What the status line shows, so that only a change is drawn again.
    bool ClockShown = false;
    uint8_t LastLocks = 0xFF;
    uint16_t LastHour = 0xFF;
    uint16_t LastMinute = 0xFF;
    bool operator==(const KeyboardState&) const = default;
};
inline KeyboardState Keyboard;

void InitKeyboard();
// Waits for a key, doing the idle work meanwhile, and sets the key state.
void GetKey();
// Reads keys through the key hook until Y, N or Esc; true for Y.
bool ReadYesNo();
// One pass of the idle work: the clock and the lock indicators.
void IdleStep();

}  // namespace tb
