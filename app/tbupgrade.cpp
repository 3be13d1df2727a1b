// tbupgrade [UP]: the upgrade run on this terminal. The program sees the
// host's environment, its own parameters, and the host's directories
// through the drive map of TBUPGRADE_DRIVES (C: is / by default).
// Every run keeps an undo journal; tbupgrade --undo [--force] puts back
// what the last run changed, tbupgrade --discard-undo drops the journal.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/undo_command.h"
#include "driver/upgrade_run.h"
#include "platform/dos.h"
#include "platform/terminal_machine.h"

extern char** environ;

namespace {

constexpr int StartFailedStatus = 2;
constexpr const char* DefaultDrives = "C=/";

[[noreturn]] void Refuse(const std::string& why) {
    std::cerr << "tbupgrade: " << why << "\n";
    std::exit(StartFailedStatus);
}

const tb::UndoCommands UndoCommands{"tbupgrade", "tbupgrade --undo", "tbupgrade --discard-undo"};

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

// --undo [--force] or --discard-undo: the whole command line, or nothing.
// Returns the exit status of the action, or -1 when the arguments ask for a run.
int RunUndoArguments(const std::vector<std::string>& args) {
    if (args.empty() || (args[0] != "--undo" && args[0] != "--discard-undo")) return -1;
    const bool force = args.size() == 2 && args[0] == "--undo" && args[1] == "--force";
    if (args.size() > (force ? 2 : 1)) {
        Refuse("usage: tbupgrade [UP] | tbupgrade --undo [--force] | tbupgrade --discard-undo");
    }
    return args[0] == "--undo" ? tb::UndoLastRun(UndoCommands, UndoDirectory(), force)
                               : tb::DiscardUndo(UndoCommands, UndoDirectory());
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
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (int status = RunUndoArguments(args); status >= 0) return status;
    platform::SetProgramEnvironment(HostEnvironment());
    platform::SetProgramParameters(args);

    const char* drives = std::getenv("TBUPGRADE_DRIVES");
    std::string driveText = drives != nullptr && *drives != 0 ? drives : DefaultDrives;
    platform::DriveMap map;
    if (!platform::ParseDriveMap(driveText, map)) {
        Refuse("TBUPGRADE_DRIVES is malformed: \"" + driveText +
               "\" (expected drive=directory pairs such as C=/home/ann/dos;D=/mnt/old)");
    }
    if (!platform::InitDos(map)) Refuse("the current directory is on no drive of " + driveText);

    tb::StartRunJournal(UndoCommands, UndoDirectory());
    // Registered before the terminal is opened, so that it runs after the
    // terminal is restored.
    std::atexit(ShowRunOutcome);

    std::string error;
    std::unique_ptr<platform::TerminalMachine> machine = platform::TerminalMachine::Open(error);
    if (!machine) Refuse(error);
    platform::InstallMachine(*machine);
    tb::RunUpgrade();
}
