// Running a host program to its end with its output collected: the FAT
// engine's commands (mtools) and the file system check (fsck.fat).
#pragma once

#include <string>
#include <vector>

namespace tb::platform {

struct HostCommandResult {
    int ExitCode = -1;  // -1 when it could not be started or was killed
    std::string Output;
    std::string Errors;
};

// Runs argv (argv[0] looked up in PATH, then in /usr/sbin and /sbin, where
// Debian puts fsck.fat) with no input, and waits for it.
HostCommandResult RunHostCommand(const std::vector<std::string>& argv);

}  // namespace tb::platform
