// The command line of tbupgrade-headless: what to run the upgrade on, the
// keys to type, and where to write the screen, its attributes and the log.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/machine/machine.h"
#include "platform/machine/virtual_machine.h"

namespace tb {

struct HeadlessDate {
    uint16_t Year;
    uint8_t Month;
    uint8_t Day;
};

struct HeadlessTime {
    uint8_t Hour;
    uint8_t Minute;
};

// The Nth file operation of the run (counted from 1) fails with Status.
struct HeadlessFailure {
    uint32_t Operation;
    int16_t Status;
};

// What the command line asks for: a run, or only the usage or the version.
enum class HeadlessRequest : uint8_t { Run, Help, Version };

struct HeadlessOptions {
    HeadlessRequest Request = HeadlessRequest::Run;
    platform::DriveMap Drives;  // C: is / when no --drive is given
    std::string Cwd;            // empty: the host's current directory
    std::vector<std::string> Environment;
    std::vector<platform::ScriptKey> Keys;
    std::optional<HeadlessDate> Date;  // not given: the host's
    std::optional<HeadlessTime> Time;
    platform::DisplayAdapter Adapter = platform::DisplayAdapter::Ega;
    uint8_t LockFlags = 0;
    std::optional<uint32_t> MemoryBudget;
    std::optional<HeadlessFailure> Failure;
    // The process kills itself before this step of a disk image's write-back.
    std::optional<uint32_t> KillAtImageStep;
    // The written copy of a disk image is damaged just before this step.
    std::string DamageImageCopyAt;  // empty: never
    std::string ScreenFile;         // empty: not written
    std::string AttrsFile;
    std::string LogFile;
    uint32_t ScreenHashStride = 0;  // with ScreenHashFile: every this many video writes
    std::string ScreenHashFile;
    bool HotKeys = false;  // --hot-keys: the run reads keys with the hot-key reader
    std::string UndoDir;   // empty: no undo journal
    bool Undo = false;     // put back what the last run changed, instead of a run
    bool Force = false;    // with Undo: also over files changed since that run
    bool DiscardUndo = false;
    bool All = false;      // with DiscardUndo: every run of the data set
    bool History = false;  // list the runs of the data set, instead of a run
    std::string DataDir;   // the data set of the journal; empty: the current directory
    // --fail-undo N[:kill]: the undo's Nth change fails with an I/O error,
    // or the process is killed there (0: none).
    uint32_t UndoFailStep = 0;
    bool UndoKill = false;
    std::vector<std::string> Parameters;
};

// Reads a whole file; false when it cannot be read.
using TextFileReader = std::function<bool(const std::string& path, std::string& text)>;

// Parses the arguments after the program name. Options come as "--name
// VALUE" or "--name=VALUE" anywhere before "--"; any other argument is a
// parameter. A repeated option that takes one value keeps the last one.
// "--help" or "--version" before "--" asks for that alone: the rest of the
// arguments is not read.
// On a bad argument returns false and sets error; options is then partly
// filled and not to be used.
bool ParseHeadlessOptions(const std::vector<std::string>& args, const TextFileReader& readFile,
                          HeadlessOptions& options, std::string& error);

// The usage message, several lines ending in "\n".
extern const char HeadlessUsage[];

}  // namespace tb
