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
#include "driver/program_home.h"
#include "driver/shared_units.h"
#include "driver/start_checks.h"
#include "errors/file_errors.h"
#include "input/dates.h"
#include "input/number_format.h"
#include "input/prompted_input.h"
#include "platform/ascii_case.h"
#include "platform/dos/dos.h"
#include "platform/dos/image_drives.h"
#include "platform/machine/machine.h"
#include "popups/hot_keys.h"
#include "popups/layout_tables.h"
#include "screen/key_hook.h"
#include "screen/keyboard.h"
#include "screen/message_lines.h"
#include "screen/video.h"

namespace tb {

bool UpMode = false;
bool HotKeysOn = false;
std::string OfferedDataDirectory;

bool IsUpParameter(std::string_view parameter) {
    return SameIgnoringCase(parameter, "UP");
}

namespace {

// The topic the run is in while it serves hot keys.
constexpr uint16_t InstallationTopic = 16;

// The key procedures of the upgrade run, with the clock on: one plain key,
// or the first key that no hot key consumes.
void PlainKeyReader() {
    ClockOn = true;
    GetKey();
}

void HotKeyReader() {
    ClockOn = true;
    ReadKeyWithHotKeys();
}

void DrawTitleLine() {
    std::string title(HighlightSwitch.View());
    title += std::string(12, '\xCD') + " ";
    title += NormalSwitch.View();
    title += "UPGRADE";
    title += HighlightSwitch.View();
    title += " " + std::string(13, '\xCD');
    PushWindow(WholeScreenWindow);
    GotoWin(23, 20);
    WriteColourText(title);
    PopWindow();
}

// Asks for the fiscal year until its directory can be entered. Esc ends
// the run, even when the directory was entered.
void EnterFiscalYear() {
    FiscalYear = static_cast<int16_t>(Today.Year.Get());
    for (;;) {
        PromptInteger(FiscalYear, " ", "Enter Fiscal Year: ");
        platform::ChangeDirectory(IntToText(FiscalYear, ' ', 4));
        LastIoStatus = platform::TakeIoStatus();
        if (Key == Keys::Esc) platform::EndProcess(0);
        if (LastIoStatus == 0) return;
        IoStatusText(LastIoStatus);
        ErrorText.Assign(IoStatusMessage.View());
        ShowErrorAndWait();
    }
}

// The conversions in their fixed order; with UP only the phone directory
// and the reminders.
void RunConversions() {
    if (!UpMode) {
        ConvertControlFile();
        ConvertCodesAndSummary();
        ConvertBillsFile();
    }
    ConvertPhoneDirectory();
    ConvertReminderFile();
    if (!UpMode) {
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
    const std::string full = platform::ExpandDosPath(Config.DataDirectory.View());
    StopOnCutPath(full, Config.DataDirectory.Capacity);
    Config.DataDirectory.Chars.fill(' ');
    Config.DataDirectory.Assign(full);
}

// The directory the program was given, ending in "\" as the configuration
// keeps it.
void OfferDataDirectory(std::string_view path) {
    std::string offered(path);
    if (offered.back() != '\\') offered += '\\';
    Config.DataDirectory.Assign(offered);
}

// A drive on a disk image takes what the run changed before the run says
// it is complete; where it cannot (no room, another program changed the
// image meanwhile), the image stays as it is and the run stops.
void WriteBackOrStop() {
    const std::string problem = platform::WriteBackImageDrives();
    if (problem.empty()) return;
    ShowMessageLines("The disk image could not be written; nothing in it was changed:",
                     std::string_view(problem).substr(0, 78));
    FatalStop();
}

void ShowCompletion() {
    SetMessageText1("Congratulations!   Upgrade completed.");
    SetMessageText2("You may start to enjoy Tallybook Version 3");
    ShowMessageLines(MessageText1.View(), MessageText2.View());
}

}  // namespace

void RunUpgrade() {
    StartSharedUnits();
    DrawTitleLine();
    KeyHook = HotKeysOn ? HotKeyReader : PlainKeyReader;
    ClockOn = true;

    LocateProgramHome(BaseName);
    GuardProgramHome(ProgramDirectory.View());
    SetConfigDefaults();
    LoadConfig();
    ApplyConfiguredColours();
    SavedDirectory.Assign(platform::GetCurrentDirectory());
    InitSharedTables();
    BuildLayoutTables();
    if (HotKeysOn) PushTopic(InstallationTopic);
    SetCursorShape(NormalCursor);
    PushWindow(WorkAreaWindow);

    if (!OfferedDataDirectory.empty()) OfferDataDirectory(OfferedDataDirectory);
    if (AskDataDirectory(Config.DataDirectory) != 0) platform::EndProcess(0);
    KeepFullDataDirectory();
    EnterDirectory(Config.DataDirectory);
    EnterFiscalYear();

    UpMode = platform::ParameterCount() >= 1 && IsUpParameter(platform::ParameterText(1));
    GuardDataSet(Config.DataDirectory.View(), UpMode);
    RunConversions();

    SaveConfig();
    platform::ChangeDirectory(SavedDirectory.View());
    platform::TakeIoStatus();
    WriteBackOrStop();
    ShowCompletion();
    platform::EndProcess(0);
}

}  // namespace tb
