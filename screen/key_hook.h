// The key hook: the procedure slot through which every prompt reads a key,
// so that a program can put a reader with hot keys there without changing
// the prompts.
#pragma once

#include <array>
#include <cstdint>

namespace tb {

using KeyProcedure = void (*)();

// The unit's state, assigned whole by InitKeyHook.
struct KeyHookState {
    KeyProcedure KeyHook = nullptr;
    bool ClockOn = false;  // show the clock on the status line while waiting
    bool operator==(const KeyHookState&) const = default;
};
inline KeyHookState KeyHookUnit;

// Start-up: empties the hook and switches the clock off.
void InitKeyHook();
// Calls the procedure in the hook; does nothing when the slot is empty.
void CallKeyHook();

}  // namespace tb
