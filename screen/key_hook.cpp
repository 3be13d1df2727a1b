/*
 * Registers the hook's state by name, resets it, and calls the hooked procedure if there is one.
 */
#include "screen/key_hook.h"

#include "core/unit_state.h"

namespace tb {

namespace {
[[maybe_unused]] const bool Registered = RegisterUnitState("key_hook", KeyHookUnit);
}  // namespace

void InitKeyHook() {
    KeyHookUnit = {};
}

void CallKeyHook() {
    if (KeyHookUnit.KeyHook != nullptr) KeyHookUnit.KeyHook();
}

}  // namespace tb
