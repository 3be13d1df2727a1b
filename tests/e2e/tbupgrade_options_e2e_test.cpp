// The command line of tbupgrade as seen from outside: what it refuses ends
// it before the terminal is touched, with status 2 and one line that names
// the fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/program_runner.h"
#include "tests/support/temp_directory.h"

namespace tb::testing {
namespace {

// Runs the real program as a child process with command lines it must refuse, then compares exit
// status and output streams exactly. The first test walks a table of arguments and expected
// messages with no drive map in the environment; the second supplies a map through
// TBUPGRADE_DRIVES and names a directory outside it. Each test works in its own temporary
// directory, so expected messages that hold a path are built at run time.
TEST(TbupgradeOptionsE2eTest, RefusedCommandLinesEndWithStatusTwoAndOneLine) {
    TempDirectory work{"tb-upgrade-options"};
    // Creates dos but never dos/missing, which the cases below rely on to name a directory that
    // does not exist.
    std::filesystem::create_directories(work / "dos/TB");
    struct Case {
        std::vector<std::string> Args;
        std::string Line;
    };
    // An option with an empty value, "--data-dir=", must give the same message as one with no
    // value. In "--drive=Cdos" the value is "Cdos", which has no "=" after the drive letter and so
    // is malformed.
    const std::vector<Case> cases = {
        {{"--bogus"}, "tbupgrade: unknown option \"--bogus\"; see tbupgrade --help"},
        {{"UP", "-x"}, "tbupgrade: unknown option \"-x\"; see tbupgrade --help"},
        {{"--program-dir"}, "tbupgrade: --program-dir needs a directory; see tbupgrade --help"},
        {{"--data-dir="}, "tbupgrade: --data-dir needs a directory; see tbupgrade --help"},
        {{"--drive"}, "tbupgrade: --drive needs X=DIR or X=FILE.img; see tbupgrade --help"},
        {{"--drive", "C=" + (work / "dos/missing")},
         "tbupgrade: --drive: drive C: is " + (work / "dos/missing") + ", which is no directory"},
        {{"--drive=Cdos"},
         "tbupgrade: --drive is malformed: \"Cdos\" (expected drive=directory pairs such as "
         "C=/home/ann/dos;D=/mnt/old)"},
        {{"--program-dir", work / "dos/missing"},
         "tbupgrade: --program-dir: \"" + (work / "dos/missing") + "\" is no directory"},
        {{"--undo", "UP"},
         "tbupgrade: --undo takes [--force] [--data-dir DIR] only; see tbupgrade --help"},
        {{"--discard-undo", "--force"},
         "tbupgrade: --discard-undo takes [--all] [--data-dir DIR] only; see tbupgrade --help"},
        {{"--undo", "--data-dir"}, "tbupgrade: --data-dir needs a directory; see tbupgrade --help"},
        {{"--history", "--data-dir="},
         "tbupgrade: --data-dir needs a directory; see tbupgrade --help"},
        {{"--history", "--all"},
         "tbupgrade: --history takes [--data-dir DIR] only; see tbupgrade --help"},
    };
    for (const Case& c : cases) {
        // env -u drops any TBUPGRADE_DRIVES inherited from the caller's shell, which could
        // otherwise change the outcome.
        std::vector<std::string> command = {"/usr/bin/env", "-u", "TBUPGRADE_DRIVES", TB_UPGRADE};
        command.insert(command.end(), c.Args.begin(), c.Args.end());
        const ProgramResult result = RunProgram(command, work.Path());
        EXPECT_EQ(result.ExitCode, 2) << c.Line;
        // Comparing the whole stream also catches a second line or a missing newline.
        EXPECT_EQ(result.Stderr, c.Line + "\n");
        EXPECT_EQ(result.Stdout, "") << c.Line;
    }
}

// Given a drive map, a directory outside it is named with the map.
TEST(TbupgradeOptionsE2eTest, ADirectoryOnNoDriveOfTheMapIsNamed) {
    TempDirectory work{"tb-upgrade-options"};
    std::filesystem::create_directories(work / "a");
    // Both directories exist, so b can be refused only for lying outside the map, which covers a
    // alone.
    std::filesystem::create_directories(work / "b");
    const ProgramResult result = RunProgram({"/usr/bin/env", "TBUPGRADE_DRIVES=C=" + (work / "a"),
                                             TB_UPGRADE, "--data-dir", work / "b"},
                                            work.Path());
    EXPECT_EQ(result.ExitCode, 2);
    EXPECT_EQ(result.Stderr, "tbupgrade: --data-dir: \"" + (work / "b") +
                                 "\" is on no drive of C=" + (work / "a") +
                                 " (TBUPGRADE_DRIVES)\n");
}

}  // namespace
}  // namespace tb::testing
