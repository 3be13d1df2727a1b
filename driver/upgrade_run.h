// The program's main routine.
#pragma once

#include <string>
#include <string_view>

#include "core/counted_string.h"

namespace tb {

// True when the first command-line parameter is "UP" in any case: only the
// phone directory and the reminders are converted.
extern bool UpMode;
// Set by the program before the run: every wait for a key serves the hot
// keys of the pop-up tools, under a topic of the run's own so that help
// has a page to show. Off, the run reads plain keys.
extern bool HotKeysOn;
// Set by the program before the run: the data directory the prompt offers,
// a DOS path, in place of the one the configuration holds; empty: the
// configuration's.
extern std::string OfferedDataDirectory;

// True when the parameter, upper-cased, is exactly "UP".
bool IsUpParameter(std::string_view parameter);

// Brings up the shared units, runs the upgrade and ends the process through
// the machine: exit code 0 when it completed, found the data set converted
// already or was left with Esc; StoppedExitCode when it stopped.
[[noreturn]] void RunUpgrade();

}  // namespace tb
