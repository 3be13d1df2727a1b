#include "driver/shared_units.h"

#include "convert/phone_conversion.h"
#include "convert/reminder_conversion.h"
#include "core/fiscal_year.h"
#include "datafiles/account_files.h"
#include "datafiles/category_cache.h"
#include "datafiles/settings_file.h"
#include "datafiles/shared_tables.h"
#include "datafiles/summary_files.h"
#include "driver/banner.h"
#include "driver/config_file.h"
#include "driver/configured_colours.h"
#include "driver/data_directory_prompt.h"
#include "driver/program_home.h"
#include "errors/file_errors.h"
#include "input/date_picker.h"
#include "input/dates.h"
#include "input/field_editor.h"
#include "popups/calculator.h"
#include "popups/help_viewer.h"
#include "popups/layout_tables.h"
#include "popups/module_switch_hook.h"
#include "popups/module_switch_menu.h"
#include "popups/print_control.h"
#include "popups/printer_setup.h"
#include "screen/key_hook.h"
#include "screen/keyboard.h"
#include "screen/message_lines.h"
#include "screen/screen_regions.h"
#include "screen/video.h"

namespace tb {

void StartSharedUnits() {
    // The configuration record as a fresh process holds it, first: the
    // layout tables below are built from the colours it holds.
    StartConfigFile();

    // The shared units in the suite's fixed order.
    InitVideo();
    InitKeyHook();
    InitMessageLines();
    InitCalendar();
    ShowBanner();
    InitKeyboard();
    InitPrint();
    InitCalculator();
    InitFieldEditor();
    InitHelp();
    BuildLayoutTables();
    BuildPrinterSetupWindow();
    InitCategoryCache();
    InitModuleSwitchHook();
    RegisterModuleSwitchMenu();

    // Units whose state the run sets later: set here to what a fresh
    // process holds, so that a second start in one process finds them so.
    StartScreenRegions();
    StartSharedTables();
    StartDatePicker();
    StartAccountFiles();
    StartSummaryFiles();
    StartSettings();
    StartConfiguredColours();
    StartProgramHome();
    StartDataDirectoryPrompt();
    StartFileErrors();
    StartFiscalYear();
    StartPhoneConversion();
    StartReminderConversion();
}

}  // namespace tb
