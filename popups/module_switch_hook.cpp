/*
 * Registers the hook's state by unit name and, at start-up, returns the slot to null.
 */
#include "popups/module_switch_hook.h"

#include "core/unit_state.h"

namespace tb {

namespace {
[[maybe_unused]] const bool Registered =
    RegisterUnitState("module_switch_hook", ModuleSwitchHookUnit);
}  // namespace

void InitModuleSwitchHook() {
    ModuleSwitchHookUnit = {};
}

}  // namespace tb
