// Runs tbupgrade-headless as a separate process for the end-to-end tests
// and collects what it leaves: exit code, messages, screen, attributes and
// event log.
#pragma once

#include <string>
#include <vector>

#include "support/temp_directory.h"

namespace tb::testing {

struct HeadlessResult {
    int ExitCode = -1;  // -1 when the process was killed or timed out
    std::string Stdout;
    std::string Stderr;
    // Empty when the run did not get as far as writing them.
    std::vector<std::string> Screen;      // 25 lines of 80 characters, UTF-8
    std::vector<std::string> Attributes;  // 25 lines of 160 hex digits
    std::vector<std::string> Log;         // one event a line: "key a", "exit 0"
};

// Runs the headless program with args (options and parameters as on its
// command line) in workDir as its current directory, and waits for it, at
// most timeoutSeconds. The screen, attributes and log go to files of the
// runner's own outside workDir; an args entry that names its own --screen,
// --attrs or --log takes that output away from the result.
HeadlessResult RunHeadless(const std::vector<std::string>& args, const std::string& workDir,
                           int timeoutSeconds = 60);

}  // namespace tb::testing
