// Runs a program of the project as a separate process for the end-to-end
// tests and collects its exit code and output.
#pragma once

#include <string>
#include <vector>

namespace tb::testing {

struct ProgramResult {
    int ExitCode = -1;  // -1 when the process was killed or timed out
    std::string Stdout;
    std::string Stderr;
};

// Runs command (the program's path, then its arguments) in workDir as its
// current directory and waits for it, at most timeoutSeconds.
ProgramResult RunProgram(std::vector<std::string> command, const std::string& workDir,
                         int timeoutSeconds = 60);

}  // namespace tb::testing
