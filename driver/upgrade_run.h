// The program's main routine.
#pragma once

namespace tb {

// Brings up the shared units, runs the upgrade and ends the process with
// exit code 0 through the machine.
[[noreturn]] void RunUpgrade();

}  // namespace tb
