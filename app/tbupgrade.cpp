// tbupgrade [UP]: the upgrade run on this terminal. The program sees the
// host's environment, its own parameters, and the host's directories
// through the drive map of TBUPGRADE_DRIVES (C: is / by default).
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/program_version.h"
#include "driver/upgrade_run.h"
#include "platform/dos.h"
#include "platform/terminal_machine.h"

extern char** environ;

namespace {

constexpr int StartFailedStatus = 2;
constexpr const char* DefaultDrives = "C=/";

constexpr const char* Usage =
    "Usage: tbupgrade [UP]\n"
    "Converts a data set of the earlier version of the suite into the version-3\n"
    "file layouts, in place, on this terminal (80 x 25 or larger).\n"
    "\n"
    "Start it in the data directory, with the drive map and TB set:\n"
    "  cd ~/dos/DATA && TBUPGRADE_DRIVES=\"C=$HOME/dos\" TB='C:\\TB' tbupgrade\n"
    "It asks for the data directory (Enter takes the one offered), then the\n"
    "fiscal year (the subdirectory named by the year), then whether to convert\n"
    "the phone directory and the reminders (Y or N). Esc at a prompt leaves\n"
    "without converting. UP converts only the phone directory and the reminders.\n"
    "TB.CFG is written in the program directory, where the suite's TB.EXE is.\n"
    "\n"
    "Settings:\n"
    "  TBUPGRADE_DRIVES   DOS drives onto host directories, e.g.\n"
    "                     C=/home/ann/dos;D=/mnt/old (default C=/)\n"
    "  TB, PATH           searched, as DOS lists, for the suite's TB.EXE\n"
    "  TBUPGRADE_ADAPTER  mono, cga or ega: the display adapter reported\n"
    "  NO_COLOR           when set, run as on a monochrome adapter\n"
    "  TBUPGRADE_LPT1 ... TBUPGRADE_LPT3, TBUPGRADE_COM1, TBUPGRADE_COM2\n"
    "                     where a printer device writes: |command or a file\n"
    "The lock indicators follow the keyboard only on the Linux console.\n"
    "\n"
    "  --help     print this and end\n"
    "  --version  print the version and end\n"
    "Exit status: 0 completed, converted already or left with Esc; 1 stopped on\n"
    "a file error or before a change it could not make safely; 2 when it cannot\n"
    "start (a malformed setting, a drive that is no directory, no usable\n"
    "terminal).\n";

[[noreturn]] void Refuse(const std::string& why) {
    std::cerr << "tbupgrade: " << why << "\n";
    std::exit(StartFailedStatus);
}

std::vector<std::string> HostEnvironment() {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) variables.emplace_back(*entry);
    return variables;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "--help") {
        std::cout << Usage;
        return 0;
    }
    if (first == "--version") {
        std::cout << "tbupgrade " << tb::ProgramVersion << "\n";
        return 0;
    }
    platform::SetProgramEnvironment(HostEnvironment());
    platform::SetProgramParameters(std::vector<std::string>(argv + 1, argv + argc));

    const char* drives = std::getenv("TBUPGRADE_DRIVES");
    std::string driveText = drives != nullptr && *drives != 0 ? drives : DefaultDrives;
    platform::DriveMap map;
    if (!platform::ParseDriveMap(driveText, map)) {
        Refuse("TBUPGRADE_DRIVES is malformed: \"" + driveText +
               "\" (expected drive=directory pairs such as C=/home/ann/dos;D=/mnt/old)");
    }
    if (std::string problem = platform::DriveMapProblem(map); !problem.empty()) {
        Refuse("TBUPGRADE_DRIVES: " + problem);
    }
    if (!platform::InitDos(map)) Refuse("the current directory is on no drive of " + driveText);

    std::string error;
    std::unique_ptr<platform::TerminalMachine> machine = platform::TerminalMachine::Open(error);
    if (!machine) Refuse(error);
    platform::InstallMachine(*machine);
    tb::RunUpgrade();
}
