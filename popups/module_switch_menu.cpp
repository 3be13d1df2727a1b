/*
 * Lets the user pick the next module by its hot letter and records the choice in ModuleMenu.
 * RegisterModuleSwitchMenu puts ModuleSwitchMenu into the hook's slot, through which it can be
 * called. The menu then turns the key into a module code, confirms an exit, and asks for the year
 * where the module needs one. Its helpers share the two texts in MessageLines, so each prompt
 * replaces the one before.
 */
#include "popups/module_switch_menu.h"

#include <string>
#include <string_view>

#include "core/date5.h"
#include "core/fiscal_year.h"
#include "core/unit_state.h"
#include "input/prompted_input.h"
#include "popups/hot_keys.h"
#include "popups/module_switch_hook.h"
#include "screen/keyboard.h"
#include "screen/message_lines.h"

namespace tb {

namespace {
[[maybe_unused]] const bool Registered = RegisterUnitState("module_switch_menu", ModuleMenu);
}  // namespace

namespace {

constexpr uint16_t ExitTopic = 29;

// One menu item: its hot letter highlighted, the rest of it normal.
std::string Item(char letter, std::string_view rest) {
    // Ends in the normal colour, so items can be joined without the highlight running on.
    std::string item(MessageLines.HighlightSwitch.View());
    item += letter;
    item += MessageLines.NormalSwitch.View();
    item += rest;
    return item;
}

// Only capitals match. No module has code 0, so 0 can mean that no module was picked.
int16_t ModuleOfLetter(uint8_t letter) {
    switch (letter) {
        case 'C':
            return Modules::Configure;
        case 'E':
            return Modules::ExitProgram;
        case 'T':
            return Modules::AccountMenu;
        case 'P':
            return Modules::PhoneDirectory;
        case 'S':
            return Modules::SummaryMenu;
        case 'R':
            return Modules::Reminder;
        case 'V':
            return Modules::Inventory;
        case 'N':
            return Modules::CarryOver;
        default:
            return 0;
    }
}

void ShowMenu() {
    // Each hot letter here needs its case in ModuleOfLetter. The letter may stand inside a word:
    // "in" before the V item reads as "inVentory".
    SetMessageText1(Item('C', "onfigure  ") + Item('E', "xit       ") +
                    Item('T', "allybook      ") + Item('P', "hone Directory"));
    SetMessageText2(Item('S', "ummary    ") + Item('R', "eminder   in") +
                    Item('V', "entory   install ") + Item('N', "ew fiscal year"));
    ShowMessageLines(MessageLines.MessageText1.View(), MessageLines.MessageText2.View());
}

// "Return to DOS...   Are you sure? y/n"; true only for Y.
bool ConfirmExit() {
    SetMessageText2(std::string(MessageLines.DosExitText.View()) + "...   " +
                    std::string(MessageLines.AreYouSureText.View()));
    ShowMessageLines("", MessageLines.MessageText2.View());
    return ReadYesNo();
}

void AskFiscalYear(int16_t choice) {
    // The prompt edits a local copy, so the old year is still there to compare with the entry.
    int16_t year = FiscalYearUnit.FiscalYear;
    // The prompt word "Enter " in the normal colour, then the rest.
    const std::string prompt =
        std::string(MessageLines.NormalSwitch.View()) + "Enter  Fiscal Year: ";
    PromptInteger(year, "", prompt);
    if (ModuleMenu.CurrentModule != choice || year != FiscalYearUnit.FiscalYear) {
        ShowMessageLines("", MessageLines.PleaseWaitText.View());
        FiscalYearUnit.FiscalYear = year;
    }
}

}  // namespace

void RegisterModuleSwitchMenu() {
    ModuleMenu = {};
    HotKeys = {};
    // InitModuleSwitchHook empties this slot, so it must run before this function, not after.
    ModuleSwitchHookUnit.ModuleSwitchHook = ModuleSwitchMenu;
}

void ModuleSwitchMenu() {
    // Saved before the choice is made, because a declined exit falls back to it.
    ModuleMenu.PreviousModule = ModuleMenu.CurrentModule;
    PushTopic(ExitTopic);
    ShowMenu();
    ReadKeyWithHotKeys();
    MessageLines.ErrorText.Assign("");
    int16_t choice = ModuleOfLetter(Keyboard.UpKey);
    // Only E asks for confirmation. Declined with module 3 current, choice becomes 3 again and the
    // fiscal year is asked for; with 0 current, nothing more happens.
    if (choice == Modules::ExitProgram && !ConfirmExit()) choice = ModuleMenu.PreviousModule;
    if (choice != 0) {
        ModuleMenu.CurrentModule = choice;
        if (choice == Modules::AccountMenu || choice == Modules::SummaryMenu) {
            AskFiscalYear(choice);
        }
    }
    // Balances the PushTopic above; a return added in between would leave the exit topic in place.
    PopTopic();
}

}  // namespace tb
