// The key hook: the procedure slot through which every prompt reads a key,
// so that a program can put a reader with hot keys there without changing
// the prompts.
#pragma once

namespace tb {

using KeyProcedure = void (*)();

extern KeyProcedure KeyHook;
extern bool ClockOn;  // show the clock on the status line while waiting

// Start-up: empties the hook and switches the clock off.
void InitKeyHook();
// Calls the procedure in the hook; does nothing when the slot is empty.
void CallKeyHook();

}  // namespace tb
