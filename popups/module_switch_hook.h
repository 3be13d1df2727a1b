// The procedure slot through which a module program of the suite asks the
// user which module to go to; the menu's unit fills it at start-up.
#pragma once

namespace tb {

using ModuleSwitchProcedure = void (*)();

// The unit's state, assigned whole by InitModuleSwitchHook.
struct ModuleSwitchHookState {
    ModuleSwitchProcedure ModuleSwitchHook = nullptr;
    bool operator==(const ModuleSwitchHookState&) const = default;
};
inline ModuleSwitchHookState ModuleSwitchHookUnit;

// Start-up: empties the slot.
void InitModuleSwitchHook();

}  // namespace tb
