// tbupgrade-headless: the upgrade run on the virtual machine, with keys from
// a script and the screen, its attributes and the events written to files
// at the end. The end-to-end tests drive the program through it.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "app/headless_options.h"
#include "app/next_step_report.h"
#include "app/program_commands.h"
#include "app/program_home_report.h"
#include "app/program_version.h"
#include "app/undo_command.h"
#include "driver/upgrade_run.h"
#include "platform/dos/dos.h"
#include "platform/images/image_drives.h"
#include "platform/journal/dos_journal.h"
#include "platform/journal/journal_undo.h"
#include "platform/machine/virtual_machine.h"
#include "platform/standard_descriptors.h"
#include "platform/terminal_columns.h"

namespace {

constexpr int BadOptionsStatus = 2;
constexpr int KeysExhaustedStatus = 3;

[[noreturn]] void RefuseOptions(const std::string& why) {
    std::cerr << "tbupgrade-headless: " << why << "; see tbupgrade-headless --help\n";
    std::exit(BadOptionsStatus);
}

// A directory opens as an empty file: it is refused, not taken as no keys.
bool ReadTextFile(const std::string& path, std::string& text) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream contents;
    contents << in.rdbuf();
    text = contents.str();
    return !in.bad();
}

// The output files, opened before the run so that a path that cannot be
// written is refused as a bad option instead of losing the result; a file
// whose writing fails later (a full disk) ends the process with exit 2.
struct OutputFiles {
    std::ofstream Screen;
    std::ofstream Attrs;
    std::ofstream Log;
    std::ofstream ScreenHashes;

    void Open(const tb::HeadlessOptions& options) {
        OpenOne(ScreenHashes, ScreenHashesName = options.ScreenHashFile);
        OpenOne(Screen, ScreenName = options.ScreenFile);
        OpenOne(Attrs, AttrsName = options.AttrsFile);
        OpenOne(Log, LogName = options.LogFile);
    }

    // The event log is written as the run goes (see main); the screen and
    // its attributes once, as the process ends. std::exit does not run the
    // destructors of main's locals, so the files are closed here.
    void Write(tb::platform::VirtualMachine& machine) {
        if (Screen.is_open()) Screen << machine.ScreenText();
        if (Attrs.is_open()) Attrs << machine.AttributeText();
        bool failed = false;
        for (auto [file, name] :
             {std::pair{&Screen, &ScreenName}, std::pair{&Attrs, &AttrsName},
              std::pair{&Log, &LogName}, std::pair{&ScreenHashes, &ScreenHashesName}}) {
            if (!file->is_open()) continue;
            file->close();
            if (file->fail()) {
                std::cerr << "tbupgrade-headless: writing \"" << *name << "\" failed\n";
                failed = true;
            }
        }
        if (failed) std::exit(BadOptionsStatus);
    }

  private:
    std::string ScreenName;
    std::string ScreenHashesName;
    std::string AttrsName;
    std::string LogName;

    static void OpenOne(std::ofstream& file, const std::string& path) {
        if (path.empty()) return;
        file.open(path, std::ios::binary | std::ios::trunc);
        if (!file) RefuseOptions("cannot write \"" + path + "\"");
    }
};

// The start of the machine's clock: the host's local date and time of day
// where the options give none, at second 0.
tb::platform::DateTime StartTime(const tb::HeadlessOptions& options) {
    tb::platform::DateTime start = tb::platform::HostLocalTime();
    start.Second = 0;
    if (options.Date) {
        start.Year = options.Date->Year;
        start.Month = options.Date->Month;
        start.Day = options.Date->Day;
    }
    if (options.Time) {
        start.Hour = options.Time->Hour;
        start.Minute = options.Time->Minute;
    }
    return start;
}

// Counts the file operations from 1, fails the one the options name, and
// logs each with its final status.
void WatchFileOperations(const tb::HeadlessOptions& options,
                         tb::platform::VirtualMachine& machine) {
    tb::platform::FileOpObserver observer;
    // Operations are counted only for a failure to inject.
    if (std::optional<tb::HeadlessFailure> failure = options.Failure) {
        auto count = std::make_shared<uint32_t>(0);
        observer.Before = [count, failure](tb::platform::FileOp, const std::string&) -> int16_t {
            ++*count;
            return failure->Operation == *count ? failure->Status : tb::platform::DosStatus::Ok;
        };
    }
    if (machine.LogWanted()) {
        observer.After = [&machine](tb::platform::FileOp op, const std::string& name,
                                    int16_t status) {
            machine.LogEvent("file " + std::string(tb::platform::FileOpName(op)) + " " + name +
                             " " + std::to_string(status));
        };
    }
    tb::platform::SetFileOpObserver(std::move(observer));
}

// Makes the two FATs of the FAT file system at the start of the image file
// path differ: byte 40 of the second FAT changed.
void DamageSecondFat(const std::string& path) {
    std::fstream image(path, std::ios::binary | std::ios::in | std::ios::out);
    unsigned char boot[24] = {};
    image.read(reinterpret_cast<char*>(boot), sizeof boot);
    const unsigned sectorBytes = boot[11] | boot[12] << 8;
    const unsigned reserved = boot[14] | boot[15] << 8;
    const unsigned fatSectors = boot[22] | boot[23] << 8;
    const std::streamoff at = static_cast<std::streamoff>(reserved + fatSectors) * sectorBytes + 40;
    image.seekg(at);
    const int byte = image.get();
    image.seekp(at);
    image.put(static_cast<char>(byte ^ 0x55));
}

// The tests stop the process at each step of a disk image's write-back, or
// damage the written copy before one.
void WatchImageSteps(const tb::HeadlessOptions& options) {
    if (!options.KillAtImageStep && options.DamageImageCopyAt.empty()) return;
    auto count = std::make_shared<uint32_t>(0);
    tb::platform::SetImageStepObserver(
        [count, kill = options.KillAtImageStep.value_or(0), damage = options.DamageImageCopyAt](
            const std::string& step, const std::string& file) {
            if (++*count == kill) raise(SIGKILL);
            if (step == damage) DamageSecondFat(file);
        });
}

// The undo journal's commands as this program takes them, named so that
// they work when pasted: the program as it was started, the journal's
// directory as an absolute path.
tb::UndoCommands HeadlessUndoCommands(const char* argv0, const std::string& dir) {
    return {{"tbupgrade-headless", {tb::ProgramAsStarted(argv0), "--undo-dir", tb::ShellWord(dir)}},
            tb::platform::TerminalColumns(STDERR_FILENO)};
}

// The drives as the options gave them, for the message of a program
// directory not found.
std::string DrivesDescription(const tb::platform::DriveMap& drives) {
    std::string text;
    for (const auto& [letter, dir] : drives) {
        text += (text.empty() ? "" : ";") + std::string(1, letter) + "=" + dir;
    }
    return text + " (--drive)";
}

// --undo, --history or --discard-undo: the exit status of the action, or
// -1 when the options ask for a run.
int RunUndoAction(const tb::HeadlessOptions& options, const tb::UndoCommands& commands,
                  const tb::UndoPlace& place) {
    if (options.UndoFailStep != 0) {
        tb::platform::SetUndoStepHook([&options](int step) {
            if (static_cast<uint32_t>(step) != options.UndoFailStep) return 0;
            if (options.UndoKill) raise(SIGKILL);
            return EIO;
        });
    }
    if (options.Undo) return tb::UndoLastRun(commands, place, options.Force);
    if (options.History) return tb::ShowHistory(commands, place);
    if (options.DiscardUndo) return tb::DiscardUndo(commands, place, options.All);
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    tb::platform::OpenClosedStandardDescriptors();
    tb::HeadlessOptions options;
    std::string error;
    if (!tb::ParseHeadlessOptions(std::vector<std::string>(argv + 1, argv + argc), ReadTextFile,
                                  options, error)) {
        RefuseOptions(error);
    }
    if (options.Request == tb::HeadlessRequest::Help) {
        std::cout << tb::HeadlessUsage;
        return 0;
    }
    if (options.Request == tb::HeadlessRequest::Version) {
        std::cout << "tbupgrade-headless " << tb::ProgramVersion << "\n";
        return 0;
    }
    const std::string undoDir = options.UndoDir.empty()
                                    ? std::string()
                                    : std::filesystem::absolute(options.UndoDir).string();
    const tb::UndoCommands undoCommands = HeadlessUndoCommands(argv[0], undoDir);
    if (std::string problem; !tb::platform::OpenImageDrives(options.Drives, problem)) {
        std::cerr << "tbupgrade-headless: " << problem << "\n";
        return tb::RefusedToStartStatus;
    }
    WatchImageSteps(options);
    if (std::string problem = tb::platform::DriveMapProblem(options.Drives); !problem.empty()) {
        RefuseOptions(problem);
    }
    if (!tb::platform::InitDos(options.Drives, options.Cwd)) {
        RefuseOptions(options.Cwd.empty()
                          ? "the current directory is on no mapped drive"
                          : "\"" + options.Cwd + "\" is no existing directory on a mapped drive");
    }
    // The data set of the journal: --data-dir, or where the run starts.
    const tb::UndoPlace undoPlace{
        undoDir, options.DataDir.empty() ? tb::platform::HostCurrentDirectory() : options.DataDir};
    if (int status = RunUndoAction(options, undoCommands, undoPlace); status >= 0) return status;
    tb::platform::SetProgramEnvironment(options.Environment);
    tb::platform::SetProgramParameters(options.Parameters);

    OutputFiles outputs;
    outputs.Open(options);

    tb::platform::VirtualMachine machine(options.Adapter);
    machine.SetKeys(options.Keys);
    machine.SetClock(StartTime(options));
    machine.SetKeyboardFlags(options.LockFlags);
    if (options.MemoryBudget) machine.SetMemoryBudget(*options.MemoryBudget);
    tb::platform::InstallMachine(machine);
    // Events stream to the log file; without one, none are kept.
    machine.KeepEvents(false);
    if (outputs.Log.is_open()) {
        machine.EventSink = [&outputs](const std::string& event) { outputs.Log << event << '\n'; };
    }
    if (outputs.ScreenHashes.is_open()) {
        machine.WatchScreens(options.ScreenHashStride, [&outputs](uint64_t hash) {
            outputs.ScreenHashes << std::hex << hash << '\n';
        });
    }
    WatchFileOperations(options, machine);
    if (!undoDir.empty()) tb::StartRunJournal(undoCommands, undoPlace, options.Parameters);
    machine.OnExit = [&outputs, &machine, &undoCommands, &undoDir,
                      drives = DrivesDescription(options.Drives)](int) {
        outputs.Write(machine);
        if (!undoDir.empty()) std::cout << tb::RunOutcomeLine(undoCommands, undoDir) << std::flush;
        std::string missing = tb::ProgramHomeMissingLine("tbupgrade-headless", drives, "");
        if (!missing.empty()) std::cerr << missing << "\n";
        for (const std::string& next : tb::NextStepLines("tbupgrade-headless", drives))
            std::cerr << next << "\n";
    };
    machine.OnKeysExhausted = [&outputs, &machine] {
        outputs.Write(machine);
        std::cerr << "tbupgrade-headless: the program waits for a key and the keys are used up\n";
        std::exit(KeysExhaustedStatus);
    };

    tb::RunUpgrade({options.HotKeys, {}});
}
