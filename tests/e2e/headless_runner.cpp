/*
 * Gives the program three output paths in a temporary directory, then reads those files back into
 * the result once the process has ended. The directory object stays in scope until the last file
 * is read.
 */
#include "tests/e2e/headless_runner.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>

#include "tests/e2e/program_runner.h"

namespace tb::testing {

namespace {

// A file that cannot be opened gives an empty vector, as the first getline fails. A newline at the
// end adds no empty last line.
std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

HeadlessResult RunHeadless(const std::vector<std::string>& args, const std::string& workDir,
                           int timeoutSeconds) {
    TempDirectory outputs("tb-headless-out");
    std::vector<std::string> command = {
        TB_HEADLESS,           "--screen", outputs / "screen.txt", "--attrs",
        outputs / "attrs.txt", "--log",    outputs / "log.txt"};
    // The caller's args come after the runner's own options.
    command.insert(command.end(), args.begin(), args.end());
    ProgramResult run = RunProgram(std::move(command), workDir, timeoutSeconds);
    HeadlessResult result;
    result.ExitCode = run.ExitCode;
    result.Stdout = std::move(run.Stdout);
    result.Stderr = std::move(run.Stderr);
    result.Screen = ReadLines(outputs / "screen.txt");
    result.Attributes = ReadLines(outputs / "attrs.txt");
    result.Log = ReadLines(outputs / "log.txt");
    return result;
}

}  // namespace tb::testing
