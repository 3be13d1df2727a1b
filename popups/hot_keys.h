// The key reader with hot keys: while a prompt waits for a key it opens the
// pop-up tools (F1 help, F9 date picker, F10 calculator, Shift-F1 printer
// set-up) and, with Scroll Lock on, moves the current window with the
// arrow keys or 8, 2, 4 and 6; each tool returns to the same wait.
#pragma once

#include "core/date5.h"

namespace tb {

// The unit's state, assigned whole by RegisterModuleSwitchMenu, the
// start-up that puts this reader to use.
struct HotKeysState {
    // The date that F9 lets the user pick; all zero from start-up until the
    // first pick, which starts on today's date.
    Date5 HotKeyDate{};
    bool operator==(const HotKeysState&) const = default;
};
inline HotKeysState HotKeys;

// Reads keys with GetKey, serving hot keys, until a key that no hot key
// consumes; that key is left in the key state. With Scroll Lock on, 8, 2,
// 4 and 6 come back as Up, Down, Left and Right (only Key changes).
void ReadKeyWithHotKeys();

}  // namespace tb
