// The module switch menu: two lines of hot letters on the message lines
// from which the user picks the suite module to go to, asking for the
// fiscal year when the module works on one year's data.
#pragma once

#include <cstdint>

namespace tb {

// Module codes are topic numbers, so that a module's title and help follow
// when its code becomes the current topic.
namespace Modules {
constexpr int16_t AccountMenu = 3;
constexpr int16_t SummaryMenu = 4;
constexpr int16_t PhoneDirectory = 19;
constexpr int16_t Reminder = 22;
constexpr int16_t Inventory = 26;
constexpr int16_t ExitProgram = 29;
constexpr int16_t Configure = 30;
constexpr int16_t CarryOver = 31;
}  // namespace Modules

// The module chosen last, 0 at start; and what it was when the menu opened.
// The unit's state, assigned whole by RegisterModuleSwitchMenu.
struct ModuleMenuState {
    int16_t CurrentModule = 0;
    int16_t PreviousModule = 0;
    bool operator==(const ModuleMenuState&) const = default;
};
inline ModuleMenuState ModuleMenu;

// Start-up: stores the menu in ModuleSwitchHook; no module chosen yet, and
// the hot keys' date cleared.
void RegisterModuleSwitchMenu();

// Shows the menu, reads one choice through the hot-key reader and makes it
// CurrentModule; the exit asks first, and the two modules of one fiscal
// year ask for the year. Any other key leaves everything as it was.
void ModuleSwitchMenu();

}  // namespace tb
