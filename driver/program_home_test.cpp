/*
 * Tests the search for TB.EXE by building small directory trees on a temporary drive, setting PATH
 * and TB, and comparing the program directory found. The order matters: the tree first, then
 * InitDos with the starting directory, then the environment, then the search. A failed search ends
 * the process, so that outcome is checked in a child process, which reports its screen on stderr
 * as it exits.
 */
#include "driver/program_home.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "support/machine_fixture.h"
#include "support/temp_drive.h"

namespace tb {
namespace {

class ProgramHomeTest : public testing::MachineFixture {
  protected:
    void SetUp() override {
        MachineFixture::SetUp();
        drive = std::make_unique<testing::TempDrive>("program_home");
        root = drive->Root();
    }
    void TearDown() override {
        // Empties the DOS environment so that the next test does not inherit this one's PATH or
        // TB.
        platform::SetProgramEnvironment({});
        drive.reset();
    }

    // Host paths below the root: a name ending in "/" is a directory,
    // any other a file.
    void Make(const std::vector<std::string>& paths) const {
        for (const std::string& path : paths) {
            std::filesystem::path host = root + "/" + path;
            if (path.back() == '/') {
                std::filesystem::create_directories(host);
            } else {
                // Parent directories are made on the way, so "tb/TB.EXE" needs no entry of its own
                // for "tb/".
                std::filesystem::create_directories(host.parent_path());
                // The search looks only at name and attributes, so two bytes of content are
                // enough.
                std::ofstream(host) << "MZ";
            }
        }
    }

    std::unique_ptr<testing::TempDrive> drive;
    std::string root;
};

TEST_F(ProgramHomeTest, FindsTheExecutableWhereDosWouldRunIt) {
    struct Case {
        const char* What;
        std::vector<std::string> Paths;
        const char* Cwd;
        std::vector<std::string> Environment;
        const char* Expected;
    };
    // Names ending in "/" make directories, so "a/TB.EXE/" must be passed over. "PATH=C:\BIN;;"
    // splits into "C:\BIN" and one empty entry, tried as "\TB.EXE"; nothing follows the second
    // ";", so the list ends there.
    const std::vector<Case> cases = {
        {"current directory",
         {"work/tb.exe", "tb/TB.EXE"},
         "C:\\WORK",
         {"PATH=C:\\TB"},
         "C:\\WORK\\"},
        {"current root", {"TB.EXE"}, "C:\\", {}, "C:\\"},
        {"PATH entry ending in \\",
         {"tb/TB.EXE", "work/"},
         "C:\\WORK",
         {"PATH=C:\\BIN;C:\\TB\\"},
         "C:\\TB\\"},
        {"first PATH entry holding a file wins; a directory TB.EXE does not count",
         {"a/TB.EXE/", "b/TB.EXE", "c/TB.EXE", "work/"},
         "C:\\WORK",
         {"PATH=C:\\A;C:\\B;C:\\C"},
         "C:\\B\\"},
        {"relative PATH entry", {"Tb/tb.exe", "work/"}, "C:\\WORK", {"PATH=..\\tb"}, "C:\\TB\\"},
        {"empty PATH entry is the root",
         {"TB.EXE", "work/"},
         "C:\\WORK",
         {"PATH=C:\\BIN;;"},
         "C:\\"},
        {"TB variable after PATH",
         {"apps/tb/TB.EXE", "bin/TB.EXE/", "work/"},
         "C:\\WORK",
         {"PATH=C:\\BIN", "TB=c:\\apps\\tb"},
         "C:\\APPS\\TB\\"},
        {"TB with host separators; the host's PATH finds nothing",
         {"opt/tb/TB.EXE", "work/"},
         "C:\\WORK",
         {"PATH=/usr/bin:/bin", "TB=/opt/tb"},
         "C:\\OPT\\TB\\"},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty root; otherwise a TB.EXE left by an earlier case could be
        // found first.
        std::filesystem::remove_all(root);
        std::filesystem::create_directory(root);
        Make(c.Paths);
        // Comes after Make, which creates the starting directory where a case needs one.
        ASSERT_TRUE(platform::InitDos({{'C', root}}, c.Cwd)) << c.What;
        platform::SetProgramEnvironment(c.Environment);
        LocateProgramHome(BaseName);
        EXPECT_EQ(ProgramHome.ProgramDirectory.View(), c.Expected) << c.What;
    }
}

// An entry ending in ":" gets no backslash, so "C:" is tried as "C:TB.EXE" and resolved in C:'s
// own current directory, C:\TB. Moving to D:, which has no TB.EXE, makes the search of the current
// directory fail first.
TEST_F(ProgramHomeTest, DriveOnlyEntryNamesThatDrivesCurrentDirectory) {
    Make({"tb/TB.EXE", "d/"});
    ASSERT_TRUE(platform::InitDos({{'C', root}, {'D', root + "/d"}}, "C:\\TB"));
    platform::ChangeDirectory("D:");
    ASSERT_EQ(platform::TakeIoStatus(), 0);
    platform::SetProgramEnvironment({"PATH=C:"});
    LocateProgramHome(BaseName);
    EXPECT_EQ(ProgramHome.ProgramDirectory.View(), "C:\\TB\\");
}

// Runs the search in a child process that prints rows 24 and 25 and the
// cursor state when the program ends.
void LocateAndReport(platform::VirtualMachine& machine) {
    // Row counts from 0 here, so Row(23) is screen row 24. The text goes to stderr because
    // EXPECT_EXIT matches that stream, and _Exit ends the child at once with the program's own
    // code.
    machine.OnExit = [&machine](int code) {
        std::fprintf(stderr, "[%s]\n[%s]\ncursor %s\n", machine.Row(23).c_str(),
                     machine.Row(24).c_str(), machine.CursorHidden() ? "hidden" : "shown");
        std::fflush(stderr);
        std::_Exit(code);
    };
    LocateProgramHome(BaseName);
}

TEST_F(ProgramHomeTest, NothingFoundShowsTheInstallationMessageAndExitsOne) {
    struct Case {
        const char* What;
        std::vector<std::string> Environment;
    };
    const std::vector<Case> cases = {
        {"no variables", {}},
        {"a ; at the end adds no root entry", {"PATH=C:\\BIN;", "TB=C:\\WORK"}},
        {"directories named TB.EXE", {"PATH=C:\\DIR", "TB=C:\\WORK\\SUB"}},
    };
    // TB.EXE in the root is found only through an empty entry.
    Make({"work/sub/TB.EXE/", "dir/tb.exe/", "work/TB.EX", "TB.EXE"});
    // The message has 62 characters, and the 18 blanks after it fill the row of 80. Parentheses
    // and full stops are escaped because this is a regular expression.
    const std::string message =
        "TB file\\(s\\) not found\\.    Please, follow installation procedure {18}\\]\n";
    for (const Case& c : cases) {
        ASSERT_TRUE(platform::InitDos({{'C', root}}, "C:\\WORK"));
        platform::SetProgramEnvironment(c.Environment);
        // Text on row 25 and a hidden cursor are set up first, so the expected blank row and shown
        // cursor prove that the stop itself cleared the one and restored the other.
        GotoWin(1, 25);
        WriteColourText("old text on row 25");
        SetCursorShape(HiddenCursor);
        EXPECT_EXIT(LocateAndReport(*machine), ::testing::ExitedWithCode(NotInstalledExitCode),
                    "\\[" + message + "\\[ {80}\\]\ncursor shown\n")
            << c.What;
    }
}

}  // namespace
}  // namespace tb
