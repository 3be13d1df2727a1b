// Exit statuses that more than one room of the platform gives or reads.
#pragma once

namespace tb::platform {

// The exit status of a program ended by Ctrl-C, as a shell gives a command
// ended by its interrupt.
constexpr int InterruptedExitCode = 130;

}  // namespace tb::platform
