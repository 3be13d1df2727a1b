// tbupgrade [--hot-keys] [UP]: the upgrade run on this terminal. The
// program sees the host's environment, its own parameters, and the host's
// directories through the drive map of TBUPGRADE_DRIVES (C: is / by
// default). --hot-keys lets the field prompts open the pop-up tools.
// Every run keeps an undo journal in its data set's history; tbupgrade
// --undo [--force] puts back what the latest run changed, --history lists
// the runs, --discard-undo [--all] drops runs from the history.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/program_version.h"
#include "app/undo_command.h"
#include "driver/upgrade_run.h"
#include "platform/dos/dos.h"
#include "platform/journal/dos_journal.h"
#include "platform/machine/terminal_machine.h"
#include "platform/standard_descriptors.h"

extern char** environ;

namespace {

constexpr int StartFailedStatus = 2;
constexpr const char* DefaultDrives = "C=/";

constexpr const char* Usage =
    "Usage: tbupgrade [--hot-keys] [UP]\n"
    "       tbupgrade --undo [--force] | --history | --discard-undo [--all]\n"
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
    "Every run keeps an undo journal in the history of the data set it converts.\n"
    "In the data directory (or with --data-dir DIR): --undo puts back every file\n"
    "the latest run changed, one run per call (--force: also over files changed\n"
    "since); --history lists the runs; --discard-undo drops the latest run\n"
    "(--all: every run), keeping the files.\n"
    "\n"
    "Settings:\n"
    "  TBUPGRADE_DRIVES   DOS drives onto host directories, e.g.\n"
    "                     C=/home/ann/dos;D=/mnt/old (default C=/)\n"
    "  TB, PATH           searched, as DOS lists, for the suite's TB.EXE\n"
    "  TBUPGRADE_ADAPTER  mono, cga or ega: the display adapter reported\n"
    "  NO_COLOR           when set, run as on a monochrome adapter\n"
    "  TBUPGRADE_LPT1 ... TBUPGRADE_LPT3, TBUPGRADE_COM1, TBUPGRADE_COM2\n"
    "                     where a printer device writes: |command or a file\n"
    "  TBUPGRADE_UNDO_DIR where the undo journal lives (default\n"
    "                     $XDG_STATE_HOME/tbupgrade or ~/.local/state/tbupgrade)\n"
    "The lock indicators follow the keyboard only on the Linux console.\n"
    "\n"
    "  --hot-keys  the field prompts (data directory, with its create question,\n"
    "              and fiscal year) open the pop-up tools: F1 help (.HLP in the\n"
    "              current directory), F9 date picker, F10 calculator, Shift-F1\n"
    "              printer set-up, saved in TB.CFG when the run completes; the\n"
    "              phone directory and reminder questions read plain keys\n"
    "  --help      print this and end\n"
    "  --version   print the version and end\n"
    "Exit status: 0 completed, converted already or left with Esc; 1 stopped on\n"
    "a file error or before a change it could not make safely; 2 when it cannot\n"
    "start (a malformed setting, a drive that is no directory, no usable\n"
    "terminal, the journal of a run that did not complete). --undo and\n"
    "--discard-undo: 0 done, 1 nothing to do, refused or failed.\n";

[[noreturn]] void Refuse(const std::string& why) {
    std::cerr << "tbupgrade: " << why << "\n";
    std::exit(StartFailedStatus);
}

const tb::UndoCommands UndoCommands{"tbupgrade", "tbupgrade --undo", "tbupgrade --discard-undo",
                                    "tbupgrade --history"};

// Where the undo journal lives: TBUPGRADE_UNDO_DIR, or tbupgrade/ in the
// XDG state directory (~/.local/state by default).
std::string UndoDirectory() {
    const char* given = std::getenv("TBUPGRADE_UNDO_DIR");
    if (given != nullptr && *given != 0) return std::filesystem::absolute(given).string();
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && *state == '/') return std::string(state) + "/tbupgrade";
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home != '/') {
        Refuse("no place for the undo journal: set TBUPGRADE_UNDO_DIR or HOME");
    }
    return std::string(home) + "/.local/state/tbupgrade";
}

constexpr const char* UndoUsage =
    "usage: tbupgrade [--hot-keys] [UP] | tbupgrade --undo [--force] | tbupgrade --history |\n"
    "       tbupgrade --discard-undo [--all]   (each of the last three with [--data-dir DIR])";

// --undo [--force], --history or --discard-undo [--all], each with an
// optional --data-dir DIR: the whole command line, or nothing. Returns the
// exit status of the action, or -1 when the arguments ask for a run.
int RunUndoArguments(const std::vector<std::string>& args) {
    if (args.empty() ||
        (args[0] != "--undo" && args[0] != "--discard-undo" && args[0] != "--history"))
        return -1;
    tb::UndoPlace place{UndoDirectory(), "."};
    bool modifier = false;
    const std::string allowed = args[0] == "--undo"           ? "--force"
                                : args[0] == "--discard-undo" ? "--all"
                                                              : "";
    for (size_t at = 1; at < args.size(); ++at) {
        if (args[at] == "--data-dir" && at + 1 < args.size()) {
            place.DataDir = args[++at];
        } else if (!allowed.empty() && args[at] == allowed) {
            modifier = true;
        } else {
            Refuse(UndoUsage);
        }
    }
    if (args[0] == "--undo") return tb::UndoLastRun(UndoCommands, place, modifier);
    if (args[0] == "--history") return tb::ShowHistory(UndoCommands, place);
    return tb::DiscardUndo(UndoCommands, place, modifier);
}

// The process is ending after the run and the terminal is given back: the
// line under the kept screen.
void ShowRunOutcome() {
    std::string line = tb::RunOutcomeLine(UndoCommands);
    if (!line.empty()) std::cout << line << std::endl;
}

std::vector<std::string> HostEnvironment() {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) variables.emplace_back(*entry);
    return variables;
}

}  // namespace

int main(int argc, char** argv) {
    tb::platform::OpenClosedStandardDescriptors();
    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "--help") {
        std::cout << Usage;
        return 0;
    }
    if (first == "--version") {
        std::cout << "tbupgrade " << tb::ProgramVersion << "\n";
        return 0;
    }
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (int status = RunUndoArguments(args); status >= 0) return status;
    tb::platform::SetProgramEnvironment(HostEnvironment());
    std::vector<std::string> parameters;
    for (const std::string& arg : args) {
        if (arg == "--hot-keys") {
            tb::HotKeysOn = true;
        } else {
            parameters.push_back(arg);
        }
    }
    tb::platform::SetProgramParameters(parameters);

    const char* drives = std::getenv("TBUPGRADE_DRIVES");
    std::string driveText = drives != nullptr && *drives != 0 ? drives : DefaultDrives;
    tb::platform::DriveMap map;
    if (!tb::platform::ParseDriveMap(driveText, map)) {
        Refuse("TBUPGRADE_DRIVES is malformed: \"" + driveText +
               "\" (expected drive=directory pairs such as C=/home/ann/dos;D=/mnt/old)");
    }
    if (std::string problem = tb::platform::DriveMapProblem(map); !problem.empty()) {
        Refuse("TBUPGRADE_DRIVES: " + problem);
    }
    if (!tb::platform::InitDos(map)) Refuse("the current directory is on no drive of " + driveText);

    // The data set is the directory the run starts in, until the run
    // enters the data directory it converts.
    tb::StartRunJournal(UndoCommands, {UndoDirectory(), tb::platform::HostCurrentDirectory()},
                        parameters);
    // Registered before the terminal is opened, so that it runs after the
    // terminal is restored.
    std::atexit(ShowRunOutcome);

    std::string error;
    std::unique_ptr<tb::platform::TerminalMachine> machine =
        tb::platform::TerminalMachine::Open(error);
    if (!machine) Refuse(error);
    tb::platform::InstallMachine(*machine);
    tb::RunUpgrade();
}
