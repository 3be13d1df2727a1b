#include "popups/module_switch_hook.h"

namespace tb {

ModuleSwitchProcedure ModuleSwitchHook = nullptr;

void InitModuleSwitchHook() {
    ModuleSwitchHook = nullptr;
}

}  // namespace tb
