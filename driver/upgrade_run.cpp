#include "driver/upgrade_run.h"

#include <string>

#include "convert/bills_conversion.h"
#include "convert/category_counts.h"
#include "convert/codes_conversion.h"
#include "convert/control_conversion.h"
#include "convert/phone_conversion.h"
#include "convert/register_conversion.h"
#include "convert/reminder_conversion.h"
#include "core/fiscal_year.h"
#include "datafiles/settings_file.h"
#include "datafiles/shared_tables.h"
#include "driver/config_file.h"
#include "driver/configured_colours.h"
#include "driver/data_directory_prompt.h"
#include "driver/next_steps.h"
#include "driver/program_home.h"
#include "driver/shared_units.h"
#include "driver/start_checks.h"
#include "errors/file_errors.h"
#include "input/dates.h"
#include "input/number_format.h"
#include "input/prompted_input.h"
#include "platform/ascii_case.h"
#include "platform/dos/dos.h"
#include "platform/machine/machine.h"
#include "popups/hot_keys.h"
#include "popups/layout_tables.h"
#include "screen/key_hook.h"
#include "screen/keyboard.h"
#include "screen/message_lines.h"
#include "screen/video.h"

namespace tb {

bool IsUpParameter(std::string_view parameter) {
    return SameIgnoringCase(parameter, "UP");
}

namespace {

// The topic the run is in while it serves hot keys.
constexpr uint16_t InstallationTopic = 16;

// The key procedures of the upgrade run, with the clock on: one plain key,
// or the first key that no hot key consumes.
void PlainKeyReader() {
    KeyHookUnit.ClockOn = true;
    GetKey();
}

void HotKeyReader() {
    KeyHookUnit.ClockOn = true;
    ReadKeyWithHotKeys();
}

void DrawTitleLine() {
    std::string title(MessageLines.HighlightSwitch.View());
    title += std::string(12, '\xCD') + " ";
    title += MessageLines.NormalSwitch.View();
    title += "UPGRADE";
    title += MessageLines.HighlightSwitch.View();
    title += " " + std::string(13, '\xCD');
    PushWindow(WholeScreenWindow);
    GotoWin(23, 20);
    WriteColourText(title);
    PopWindow();
}

// Asks for the fiscal year until its directory can be entered. Esc ends
// the run, even when the directory was entered.
void EnterFiscalYear() {
    FiscalYearUnit.FiscalYear = static_cast<int16_t>(Dates.Today.Year.Get());
    for (;;) {
        PromptInteger(FiscalYearUnit.FiscalYear, " ", "Enter Fiscal Year: ");
        platform::ChangeDirectory(IntToText(FiscalYearUnit.FiscalYear, ' ', 4));
        FileErrors.LastIoStatus = platform::TakeIoStatus();
        if (Keyboard.Key == Keys::Esc) platform::EndProcess(0);
        if (FileErrors.LastIoStatus == 0) {
            NextSteps.MissingFiscalYear.clear();
            return;
        }
        NextSteps.MissingFiscalYear =
            platform::ExpandDosPath(IntToText(FiscalYearUnit.FiscalYear, ' ', 4));
        NextSteps.FiscalYearParent = platform::GetCurrentDirectory();
        IoStatusText(FileErrors.LastIoStatus);
        MessageLines.ErrorText.Assign(FileErrors.IoStatusMessage.View());
        ShowErrorAndWait();
    }
}

// The conversions in their fixed order; with UP only the phone directory
// and the reminders.
void RunConversions(bool upMode) {
    if (!upMode) {
        ConvertControlFile();
        ConvertCodesAndSummary();
        ConvertBillsFile();
    }
    ConvertPhoneDirectory();
    ConvertReminderFile();
    if (!upMode) {
        ConvertAccountRegisters();
        CountCategoryUse();
        SaveSettings();
    }
}

// The data directory is kept as a full path: the phone and reminder files
// are found through it after the run has moved into the fiscal year, where
// a relative path would name another place. The field past the path stays
// blank, as the prompt leaves it; a full path longer than the field would
// be cut to another directory's name, and the run stops.
void KeepFullDataDirectory() {
    const std::string full = platform::ExpandDosPath(ConfigUnit.Config.DataDirectory.View());
    StopOnCutPath(full, ConfigUnit.Config.DataDirectory.Capacity);
    ConfigUnit.Config.DataDirectory.Chars.fill(' ');
    ConfigUnit.Config.DataDirectory.Assign(full);
}

// The directory the program was given, ending in "\" as the configuration
// keeps it.
void OfferDataDirectory(std::string_view path) {
    std::string offered(path);
    if (offered.back() != '\\') offered += '\\';
    ConfigUnit.Config.DataDirectory.Assign(offered);
}

void ShowCompletion() {
    SetMessageText1("Congratulations!   Upgrade completed.");
    SetMessageText2("You may start to enjoy Tallybook Version 3");
    ShowMessageLines(MessageLines.MessageText1.View(), MessageLines.MessageText2.View());
}

}  // namespace

void RunUpgrade(const UpgradeParameters& parameters) {
    StartSharedUnits();
    DrawTitleLine();
    KeyHookUnit.KeyHook = parameters.HotKeys ? HotKeyReader : PlainKeyReader;
    KeyHookUnit.ClockOn = true;

    LocateProgramHome(BaseName);
    GuardProgramHome(ProgramHome.ProgramDirectory.View());
    SetConfigDefaults();
    LoadConfig();
    ApplyConfiguredColours();
    DataDirectoryPrompt.SavedDirectory.Assign(platform::GetCurrentDirectory());
    InitSharedTables();
    BuildLayoutTables();
    if (parameters.HotKeys) PushTopic(InstallationTopic);
    SetCursorShape(NormalCursor);
    PushWindow(WorkAreaWindow);

    if (!parameters.OfferedDataDirectory.empty())
        OfferDataDirectory(parameters.OfferedDataDirectory);
    // The run is filed under the data set offered from here on, so that
    // one that ends before the prompts are answered is found under it;
    // where that data set may not take a run, it is refused once chosen.
    platform::EnterDataSetJournal(platform::ExpandDosPath(ConfigUnit.Config.DataDirectory.View()));
    if (AskDataDirectory(ConfigUnit.Config.DataDirectory) != 0) platform::EndProcess(0);
    KeepFullDataDirectory();
    EnterDirectory(ConfigUnit.Config.DataDirectory);
    EnterFiscalYear();

    const bool upMode =
        platform::ParameterCount() >= 1 && IsUpParameter(platform::ParameterText(1));
    GuardDataSet(ConfigUnit.Config.DataDirectory.View(), upMode);
    RunConversions(upMode);

    SaveConfig();
    platform::ChangeDirectory(DataDirectoryPrompt.SavedDirectory.View());
    platform::TakeIoStatus();
    ShowCompletion();
    platform::EndProcess(0);
}

}  // namespace tb
