// The program's main routine.
#pragma once

#include <string_view>

#include "core/counted_string.h"

namespace tb {

// True when the first command-line parameter is "UP" in any case: only the
// phone directory and the reminders are converted.
extern bool UpMode;

// True when the parameter, upper-cased, is exactly "UP".
bool IsUpParameter(std::string_view parameter);

// Brings up the shared units, runs the upgrade and ends the process through
// the machine: exit code 0 when it completed, found the data set converted
// already or was left with Esc; StoppedExitCode when it stopped.
[[noreturn]] void RunUpgrade();

}  // namespace tb
