// The program's main routine.
#pragma once

#include <string>
#include <string_view>

#include "core/counted_string.h"

namespace tb {

// What the program that starts the run gives it.
struct UpgradeParameters {
    // Every wait for a key serves the hot keys of the pop-up tools, under
    // a topic of the run's own so that help has a page to show. Off, the
    // run reads plain keys.
    bool HotKeys = false;
    // The data directory the prompt offers, a DOS path, in place of the
    // one the configuration holds; empty: the configuration's.
    std::string OfferedDataDirectory;
};

// True when the parameter, upper-cased, is exactly "UP".
bool IsUpParameter(std::string_view parameter);

// Brings up the shared units, runs the upgrade and ends the process through
// the machine. The first DOS parameter "UP", in any case, converts only the
// phone directory and the reminders. Exit exit code 0 when it completed, found the data set
// converted already or was left with Esc; StoppedExitCode when it stopped.
[[noreturn]] void RunUpgrade(const UpgradeParameters& parameters);

}  // namespace tb
