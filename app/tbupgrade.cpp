// tbupgrade [--hot-keys] [--drive X=DIR]... [--program-dir DIR]
// [--data-dir DIR] [UP]: the
// upgrade run on this terminal. The program sees the host's environment,
// its own parameters, and the host's directories through the drive map of
// --drive or TBUPGRADE_DRIVES (C: is / by default, or the directory above
// the ones the options name). --hot-keys lets the field prompts open the pop-up
// tools. Every run keeps an undo journal in its data set's history;
// tbupgrade --undo [--force] puts back what the latest run changed,
// --history lists the runs, --discard-undo [--all] drops runs from the
// history.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/next_step_report.h"
#include "app/program_commands.h"
#include "app/program_home_report.h"
#include "app/program_version.h"
#include "app/undo_command.h"
#include "driver/upgrade_run.h"
#include "platform/dos/dos.h"
#include "platform/images/image_drives.h"
#include "platform/journal/dos_journal.h"
#include "platform/machine/terminal_machine.h"
#include "platform/standard_descriptors.h"
#include "platform/terminal_columns.h"

extern char** environ;

namespace {

constexpr int StartFailedStatus = 2;
const tb::platform::DriveMap DefaultDrives = {{'C', "/"}};

constexpr const char* Usage =
    "Usage: tbupgrade [--hot-keys] [--drive X=DIR]... [--program-dir DIR]\n"
    "                 [--data-dir DIR] [UP]\n"
    "       tbupgrade --undo [--force] | --history | --discard-undo [--all]\n"
    "Converts a data set of the earlier version of the suite into the version-3\n"
    "file layouts, in place, on this terminal (80 x 25 or larger).\n"
    "\n"
    "  tbupgrade --program-dir ~/dos/TB --data-dir ~/dos/DATA\n"
    "It asks for the data directory (Enter takes the one offered), then the\n"
    "fiscal year (the subdirectory named by the year), then whether to convert\n"
    "the phone directory and the reminders (Y or N). Esc at a prompt or Ctrl-C\n"
    "leaves without converting. UP converts only the phone directory and the\n"
    "reminders. TB.CFG is written in the program directory, where the suite's\n"
    "TB.EXE is.\n"
    "Every run keeps an undo journal in the history of the data set it converts.\n"
    "In the data directory (or with --data-dir DIR): --undo puts back every file\n"
    "the latest run changed, one run per call (--force: also over files changed\n"
    "since); --history lists the runs; --discard-undo drops the latest run\n"
    "(--all: every run), keeping the files.\n"
    "\n"
    "  --drive X=DIR      DOS drive X: is host directory DIR, or a FAT disk image:\n"
    "                     X=FILE.img, X=FILE.img@N (partition N), X=FILE.img::\\DIR\n"
    "                     (a directory inside it); repeatable, in place of\n"
    "                     TBUPGRADE_DRIVES\n"
    "  --program-dir DIR  the host directory that holds the suite's TB.EXE\n"
    "                     (sets TB for the run)\n"
    "  --data-dir DIR     the host directory of the data files, offered at the\n"
    "                     first prompt; the run starts in it\n"
    "  --hot-keys  the field prompts (data directory, with its create question,\n"
    "              and fiscal year) open the pop-up tools: F1 help (.HLP in the\n"
    "              current directory), F9 date picker, F10 calculator, Shift-F1\n"
    "              printer set-up, saved in TB.CFG when the run completes; the\n"
    "              phone directory and reminder questions read plain keys\n"
    "  --help      print this and end\n"
    "  --version   print the version and end\n"
    "\n"
    "Settings:\n"
    "  TBUPGRADE_DRIVES   DOS drives onto host directories, e.g.\n"
    "                     C=/home/ann/dos;D=/mnt/old (default C=/, or with\n"
    "                     --program-dir or --data-dir C: on the directory above),\n"
    "                     or onto FAT disk images: A=/home/ann/disk.img, C=hd.img@1\n"
    "                     (partition 1), D=hd.img::\\DATA (a directory inside it)\n"
    "  TB, PATH           searched, as DOS lists, for the suite's TB.EXE\n"
    "  TBUPGRADE_ADAPTER  mono, cga or ega: the display adapter reported\n"
    "  NO_COLOR           when set, run as on a monochrome adapter\n"
    "  TBUPGRADE_LPT1 ... TBUPGRADE_LPT3, TBUPGRADE_COM1, TBUPGRADE_COM2\n"
    "                     where a printer device writes: |command or a file\n"
    "  TBUPGRADE_UNDO_DIR where the undo journal lives (default\n"
    "                     $XDG_STATE_HOME/tbupgrade or ~/.local/state/tbupgrade)\n"
    "The lock indicators follow the keyboard only on the Linux console.\n"
    "\n"
    "Exit status: 0 completed, converted already or left with Esc; 1 stopped on\n"
    "a file error or before a change it could not make safely, or TB.EXE not\n"
    "found, or when the converted files could not be written into a disk image\n"
    "(left unchanged); 2 when it cannot start (a bad option, a malformed\n"
    "setting, a drive that is no directory, a disk image that is read-only, in\n"
    "use, damaged or no FAT, no usable terminal, the journal of a run that did\n"
    "not complete); 130 ended by Ctrl-C. --undo and --discard-undo: 0 done,\n"
    "1 nothing to do, refused or failed.\n";

[[noreturn]] void Refuse(const std::string& why) {
    std::cerr << "tbupgrade: " << why << "\n";
    std::exit(StartFailedStatus);
}

tb::UndoCommands UndoCommands;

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
        if (args[at] == "--data-dir" || args[at].starts_with("--data-dir=")) {
            const bool apart = args[at] == "--data-dir";
            if (apart && at + 1 == args.size())
                Refuse("--data-dir needs a directory; see tbupgrade --help");
            place.DataDir = apart ? args[++at] : args[at].substr(std::strlen("--data-dir="));
            if (place.DataDir.empty()) Refuse("--data-dir needs a directory; see tbupgrade --help");
        } else if (!allowed.empty() && args[at] == allowed) {
            modifier = true;
        } else {
            Refuse(args[0] + " takes " + (allowed.empty() ? std::string() : "[" + allowed + "] ") +
                   "[--data-dir DIR] only; see tbupgrade --help");
        }
    }
    if (args[0] == "--undo") return tb::UndoLastRun(UndoCommands, place, modifier);
    if (args[0] == "--history") return tb::ShowHistory(UndoCommands, place);
    return tb::DiscardUndo(UndoCommands, place, modifier);
}

// The drive map of the run, as the user would write it, and where it came
// from; for the message of a program directory not found.
std::string DrivesDescription;

// The process is ending after the run and the terminal is given back: the
// line under the kept screen, and why no program directory was found.
void ShowRunOutcome() {
    UndoCommands.Width = tb::platform::TerminalColumns(STDOUT_FILENO);
    std::string lines = tb::RunOutcomeLine(UndoCommands, UndoDirectory());
    if (!lines.empty()) std::cout << lines << std::flush;
    std::string missing = tb::ProgramHomeMissingLine(
        "tbupgrade", DrivesDescription, "--program-dir DIR names the directory that holds it");
    if (!missing.empty()) std::cerr << missing << std::endl;
    for (const std::string& next : tb::NextStepLines("tbupgrade", DrivesDescription))
        std::cerr << next << std::endl;
}

// The undo commands named so that they work when pasted: the program as it
// was started, with the journal's directory where TBUPGRADE_UNDO_DIR set it;
// wrapped to the width of the terminal of standard error, where most go.
tb::UndoCommands PastableUndoCommands(const char* argv0) {
    tb::UndoCommands commands{{"tbupgrade", {}}, tb::platform::TerminalColumns(STDERR_FILENO)};
    const char* given = std::getenv("TBUPGRADE_UNDO_DIR");
    if (given != nullptr && *given != 0) {
        commands.Start.Words.push_back("TBUPGRADE_UNDO_DIR=" + tb::ShellWord(UndoDirectory()));
    }
    commands.Start.Words.push_back(tb::ProgramAsStarted(argv0));
    return commands;
}

// The host's environment; TB, where given, names the program directory.
std::vector<std::string> ProgramEnvironment(const std::string& tb) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (tb.empty() || std::string_view(*entry).rfind("TB=", 0) != 0) {
            variables.emplace_back(*entry);
        }
    }
    if (!tb.empty()) variables.push_back("TB=" + tb);
    return variables;
}

struct RunOptions {
    bool HotKeys = false;
    std::vector<std::string> Drives;  // X=DIR, X=FILE.img, ... as --drive gave them
    std::string ProgramDir;
    std::string DataDir;
    std::vector<std::string> Parameters;
};

// The options of a run, then the DOS parameters (UP); anything else that
// starts with "-" is refused, and "--" ends the options.
RunOptions ParseRunOptions(const std::vector<std::string>& args) {
    RunOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            options.Parameters.insert(options.Parameters.end(), args.begin() + i + 1, args.end());
            break;
        }
        if (arg.size() < 2 || arg[0] != '-') {
            options.Parameters.push_back(arg);
            continue;
        }
        if (arg == "--hot-keys") {
            options.HotKeys = true;
            continue;
        }
        if (arg == "--drive" || arg.starts_with("--drive=")) {
            if (arg == "--drive" && i + 1 == args.size())
                Refuse("--drive needs X=DIR or X=FILE.img; see tbupgrade --help");
            options.Drives.push_back(arg == "--drive" ? args[++i]
                                                      : arg.substr(std::strlen("--drive=")));
            continue;
        }
        bool known = false;
        for (auto [name, value] : {std::pair{"--program-dir", &options.ProgramDir},
                                   std::pair{"--data-dir", &options.DataDir}}) {
            const std::string option = name;
            if (arg == option) {
                if (i + 1 == args.size())
                    Refuse(option + " needs a directory; see tbupgrade --help");
                *value = args[++i];
            } else if (arg.rfind(option + "=", 0) == 0) {
                *value = arg.substr(option.size() + 1);
            } else {
                continue;
            }
            if (value->empty()) Refuse(option + " needs a directory; see tbupgrade --help");
            known = true;
        }
        if (!known) Refuse("unknown option \"" + arg + "\"; see tbupgrade --help");
    }
    return options;
}

// The drive map: --drive, else TBUPGRADE_DRIVES; else, where the options
// name host directories, C: on the directory above them; else C: on the
// host's root.
tb::platform::DriveMap RunDriveMap(const RunOptions& options) {
    std::string drives;
    for (const std::string& drive : options.Drives) drives += (drives.empty() ? "" : ";") + drive;
    const std::string source = drives.empty() ? "TBUPGRADE_DRIVES" : "--drive";
    if (const char* set = std::getenv("TBUPGRADE_DRIVES"); drives.empty() && set != nullptr)
        drives = set;
    tb::platform::DriveMap map;
    if (!drives.empty()) {
        if (!tb::platform::ParseDriveMap(drives, map)) {
            Refuse(source + " is malformed: \"" + drives +
                   "\" (expected drive=directory pairs such as C=/home/ann/dos;D=/mnt/old)");
        }
        if (std::string problem; !tb::platform::OpenImageDrives(map, problem)) {
            Refuse(source + ": " + problem);
        }
        if (std::string problem = tb::platform::DriveMapProblem(map); !problem.empty()) {
            Refuse(source + ": " + problem);
        }
        DrivesDescription = drives + " (" + source + ")";
        return map;
    }
    std::vector<std::string> dirs;
    for (const std::string& dir : {options.ProgramDir, options.DataDir}) {
        if (!dir.empty()) dirs.push_back(dir);
    }
    map = dirs.empty() ? DefaultDrives : tb::platform::DeriveDriveMap(dirs);
    DrivesDescription = "C=" + map.front().second +
                        (dirs.empty() ? " (the default; TBUPGRADE_DRIVES is not set)"
                                      : " (derived from the directories given)");
    return map;
}

// The DOS path of a directory an option names, through the run's drives.
std::string DosDirectoryOf(const std::string& option, const std::string& dir) {
    if (dir.empty()) return {};
    if (!std::filesystem::is_directory(dir)) Refuse(option + ": \"" + dir + "\" is no directory");
    std::string dos = tb::platform::DosPathOfHost(std::filesystem::absolute(dir).string());
    if (dos.empty()) Refuse(option + ": \"" + dir + "\" is on no drive of " + DrivesDescription);
    return dos;
}

}  // namespace

int main(int argc, char** argv) {
    tb::platform::OpenClosedStandardDescriptors();
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& arg : args) {
        if (arg == "--") break;
        if (arg == "--help") {
            std::cout << Usage;
            return 0;
        }
        if (arg == "--version") {
            std::cout << "tbupgrade " << tb::ProgramVersion << "\n";
            return 0;
        }
    }
    UndoCommands = PastableUndoCommands(argv[0]);
    if (int status = RunUndoArguments(args); status >= 0) return status;
    const RunOptions options = ParseRunOptions(args);
    tb::platform::SetProgramParameters(options.Parameters);

    const tb::platform::DriveMap map = RunDriveMap(options);
    if (!tb::platform::InitDos(map)) Refuse("the drives cannot be set up: " + DrivesDescription);
    const std::string programDir = DosDirectoryOf("--program-dir", options.ProgramDir);
    const std::string dataDir = DosDirectoryOf("--data-dir", options.DataDir);
    tb::platform::SetProgramEnvironment(ProgramEnvironment(programDir));
    // The run starts in the data directory given, as a user would start it.
    if (!dataDir.empty() && !tb::platform::InitDos(map, dataDir)) {
        Refuse("--data-dir: " + dataDir + " cannot be entered");
    }

    // The data set is the directory the run starts in, until the run
    // enters the data directory it converts.
    tb::StartRunJournal(
        UndoCommands,
        {UndoDirectory(), options.DataDir.empty()
                              ? tb::platform::HostCurrentDirectory()
                              : std::filesystem::absolute(options.DataDir).string()},
        options.Parameters);
    // Registered before the terminal is opened, so that it runs after the
    // terminal is restored.
    std::atexit(ShowRunOutcome);

    std::string error;
    std::unique_ptr<tb::platform::TerminalMachine> machine =
        tb::platform::TerminalMachine::Open(error);
    if (!machine) Refuse(error);
    tb::platform::InstallMachine(*machine);
    tb::RunUpgrade({options.HotKeys, dataDir});
}
