/*
 * Drives the module menu through the key reader on a simulated machine and checks which module,
 * fiscal year and screen lines result. SetUp installs the menu in ModuleSwitchHook; Choose queues
 * keys and calls the hook as the program would. When the queue runs dry, the exhausted-keys
 * callback photographs the two message lines and types ESC, so a test can look at a prompt simply
 * by typing too few keys. The results are read from the shared ModuleMenu, FiscalYearUnit and
 * MessageLines state.
 */
#include "popups/module_switch_menu.h"

#include <gtest/gtest.h>

#include <string>

#include "core/fiscal_year.h"
#include "datafiles/shared_tables.h"
#include "popups/calculator.h"
#include "popups/help_viewer.h"
#include "popups/hot_keys.h"
#include "popups/module_switch_hook.h"
#include "screen/key_hook.h"
#include "screen/keyboard.h"
#include "screen/message_lines.h"
#include "support/machine_fixture.h"
#include "support/temp_drive.h"

namespace tb {
namespace {

constexpr uint8_t NormalAttr = 3;
constexpr uint8_t HighlightAttr = 12;

class ModuleSwitchMenuTest : public testing::MachineFixture {
  protected:
    void SetUp() override {
        MachineFixture::SetUp();
        drive = std::make_unique<testing::TempDrive>("module_switch_menu");  // no help file
        SetColourScheme({NormalAttr, HighlightAttr, 4, 143, 3, 12, 112, 116}, true);
        InitKeyboard();
        InitCalculator();
        InitHelp();
        InitSharedTables();
        // The hook has to be emptied before the menu is registered: the other order would leave it
        // null and Choose would call through a null pointer.
        InitModuleSwitchHook();
        RegisterModuleSwitchMenu();
        KeyHookUnit.KeyHook = ReadKeyWithHotKeys;
        FiscalYearUnit.FiscalYear = 1989;
        // Where the keys run out, the screen of that wait is kept and the
        // menu is left with ESC.
        machine->OnKeysExhausted = [this] {
            // ESC is typed at the first five dry waits; a sixth aborts the run, so a menu that
            // ignores ESC cannot loop for ever.
            if (++waitsWithoutKeys > 5) std::abort();
            // Row counts screen lines from 1 while AttrAt counts from 0, so Row(25) and AttrAt(24,
            // 0) look at the same line.
            waitScreen = {Row(24), Row(25)};
            waitPromptAttr = AttrAt(24, 0);
            Type("{Esc}");
        };
    }

    void Choose(const std::string& keys) {
        Type(keys);
        ModuleSwitchHookUnit.ModuleSwitchHook();
    }

    std::unique_ptr<testing::TempDrive> drive;
    int waitsWithoutKeys = 0;
    std::pair<std::string, std::string> waitScreen;
    uint8_t waitPromptAttr = 0;  // the first cell of line 2 at that wait
};

TEST_F(ModuleSwitchMenuTest, StartUpStoresTheMenuInTheHook) {
    // Starting from 7 shows that the 0 expected at the end was stored by the start-up calls and
    // was not left over.
    ModuleMenu.CurrentModule = 7;
    InitModuleSwitchHook();
    EXPECT_EQ(ModuleSwitchHookUnit.ModuleSwitchHook, nullptr);
    RegisterModuleSwitchMenu();
    EXPECT_EQ(ModuleSwitchHookUnit.ModuleSwitchHook, &ModuleSwitchMenu);
    EXPECT_EQ(ModuleMenu.CurrentModule, 0);
}

TEST_F(ModuleSwitchMenuTest, EachLetterChoosesItsModule) {
    // One key sequence with the state before and after it. Before differs from 0 where the choice
    // is refused, so that an unchanged module can be told from one reset to 0.
    struct Case {
        const char* Keys;
        int16_t Before;
        int16_t After;
        int16_t Year;       // FiscalYear afterwards
        bool AskedForYear;  // the keys ran out at the fiscal-year prompt
        bool PleaseWait;    // "* Please Wait *" is left on line 2
    };
    const Case cases[] = {
        {"c", 0, 30, 1989, false, false},
        {"p", 0, 19, 1989, false, false},
        {"R", 0, 22, 1989, false, false},
        {"v", 0, 26, 1989, false, false},
        {"N", 0, 31, 1989, false, false},
        {"{Esc}", 7, 7, 1989, false, false},
        {"5", 7, 7, 1989, false, false},
        {"x", 7, 7, 1989, false, false},
        {"{F10}{Esc}x", 7, 7, 1989, false, false},
        {"{F1}{Esc}c", 7, 30, 1989, false,
         false},  // help, then the menu still waits {"ey", 0, 29, 1989, false, false},
        {"E{Esc}", 22, 22, 1989, false, false},
        {"s{Enter}", 0, 4, 1989, false, false},
        {"S1990{Enter}", 0, 4, 1990, false, true},
        {"t1990{Esc}", 0, 3, 1989, false, false},
        {"En{Enter}", 3, 3, 1989, false, false},
        {"En", 3, 3, 1989, true, false},
    };
    for (const Case& c : cases) {
        ModuleMenu.CurrentModule = c.Before;
        FiscalYearUnit.FiscalYear = 1989;
        waitsWithoutKeys = 0;
        Choose(c.Keys);
        EXPECT_EQ(ModuleMenu.CurrentModule, c.After) << c.Keys;
        // PreviousModule takes the module in force on entry even where the choice changes nothing:
        // with ESC and Before 7, both end as 7.
        EXPECT_EQ(ModuleMenu.PreviousModule, c.Before) << c.Keys;
        EXPECT_EQ(FiscalYearUnit.FiscalYear, c.Year) << c.Keys;
        EXPECT_EQ(waitsWithoutKeys, c.AskedForYear ? 1 : 0) << c.Keys;
        EXPECT_EQ(Row(25).rfind("* Please Wait *", 0) == 0, c.PleaseWait) << c.Keys;
        EXPECT_EQ(MessageLines.CurrentTopic, 0) << c.Keys;
    }
}

TEST_F(ModuleSwitchMenuTest, TheMenuShowsItsHotLetters) {
    Choose("x");  // the menu leaves its lines on the screen
    EXPECT_EQ(Row(24),
              "Configure  Exit       Tallybook      Phone Directory" + std::string(28, ' '));
    EXPECT_EQ(Row(25),
              "Summary    Reminder   inVentory   install New fiscal year" + std::string(23, ' '));
    // The columns are those of the hot letters in the texts above, counted from 0. In the second
    // line the letter is the V of inVentory, at 24, and the N of New, at 42.
    for (int col : {0, 11, 22, 37}) EXPECT_EQ(AttrAt(23, col), HighlightAttr) << col;
    for (int col : {0, 11, 24, 42}) EXPECT_EQ(AttrAt(24, col), HighlightAttr) << col;
    for (int col : {1, 12, 23, 38}) EXPECT_EQ(AttrAt(23, col), NormalAttr) << col;
    EXPECT_EQ(AttrAt(24, 22), NormalAttr) << "the i of inVentory";
}

TEST_F(ModuleSwitchMenuTest, ExitAsksFirst) {
    Choose("E");
    // The question goes on the lower line and the upper one is blanked, so nothing of the menu
    // remains beside it.
    EXPECT_EQ(waitScreen.first, std::string(80, ' '));
    EXPECT_EQ(waitScreen.second, "Return to DOS...   Are you sure? y/n " + std::string(43, ' '));
    EXPECT_EQ(ModuleMenu.CurrentModule, 0);
}

TEST_F(ModuleSwitchMenuTest, TheFiscalYearPromptHasTwoBlanksBetweenItsWords) {
    Choose("s");
    EXPECT_EQ(waitScreen.first, std::string(80, ' '));
    EXPECT_EQ(waitScreen.second.substr(0, 20), "Enter  Fiscal Year: ");
    EXPECT_NE(waitScreen.second.find("1989"), std::string::npos);
    EXPECT_EQ(waitPromptAttr, NormalAttr);
}

}  // namespace
}  // namespace tb
