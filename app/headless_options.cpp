/*
 * Turns the argument list into a HeadlessOptions in one pass from left to right, then checks that
 * the undo options fit together. An argument is a parameter, a flag found in Flags, or a name
 * found in Options, whose handler gets the value as text. The handlers share one ParseState: they
 * write accepted values into its Options, and on refusal leave the reason in Error, to which the
 * loop adds the option's name. Rules that join several options wait until the pass is over, so
 * those options may come in any order.
 */
#include "app/headless_options.h"

#include <charconv>
#include <chrono>
#include <string_view>

namespace tb {

// The defaults quoted here are set elsewhere: C=/ in ParseHeadlessOptions, the status 101 in
// ParseFail, ega in the HeadlessOptions member. A change there needs one here. The extern
// declaration in the header gives this const array external linkage.
const char HeadlessUsage[] =
    "Usage: tbupgrade-headless [OPTION]... [--] [PARAMETER]...\n"
    "Runs the upgrade on an in-memory machine with scripted keys.\n"
    "  --drive X=DIR          DOS drive X: is host directory DIR (repeatable; default C=/),\n"
    "                         or a FAT disk image: X=FILE.img, X=FILE.img@N (partition N),\n"
    "                         X=FILE.img::\\DIR (a directory inside it)\n"
    "  --cwd PATH             current drive and directory at start, a DOS path\n"
    "  --env NAME=VALUE       a variable of the program's environment (repeatable)\n"
    "  --keys TEXT            the keys to type: a b {Enter} {F1} {C-P} {x7B} {Caps} ...\n"
    "  --keys-file FILE       the keys to type, read from FILE (line ends ignored)\n"
    "  --date YYYY-MM-DD      today's date (default the host's)\n"
    "  --time HH:MM           time of day at start (default the host's)\n"
    "  --adapter mono|cga|ega the display adapter found at start (default ega)\n"
    "  --locks LETTERS        lock keys on at start: any of C, N, S\n"
    "  --memory BYTES         the largest free memory block\n"
    "  --fail N[:STATUS]      the Nth file operation fails with STATUS (default 101)\n"
    "  --kill-at-image-step N the process kills itself before step N of a disk\n"
    "                         image's write-back\n"
    "  --damage-image-copy STEP\n"
    "                         the written copy of a disk image is damaged (its two\n"
    "                         FATs made to differ) just before its write-back step\n"
    "                         STEP, e.g. fsck.fat\n"
    "  --screen FILE          write the screen at the end to FILE\n"
    "  --attrs FILE           write the screen's attributes at the end to FILE\n"
    "  --log FILE             write the events of the run to FILE\n"
    "  --screen-hashes N:FILE write a hash of the screen and cursor after every\n"
    "                         N video writes to FILE, one a line (for tests)\n"
    "  --hot-keys             the field prompts (data directory, with its create\n"
    "                         question, and fiscal year) serve the hot keys of the\n"
    "                         pop-up tools (F1 help, F9 date, F10 calculator, Shift-F1\n"
    "                         printer set-up, Scroll Lock and arrows to move a window);\n"
    "                         the phone directory and reminder questions read plain keys\n"
    "  --undo-dir DIR         keep the undo journals of the runs in DIR\n"
    "  --data-dir DIR         the data set of the journal (default: the start directory)\n"
    "  --undo [--force]       put back what the data set's latest run changed\n"
    "  --history              list the runs of the data set\n"
    "  --discard-undo [--all] drop the latest run (or every run) from the history\n"
    "  --fail-undo N[:kill]   the undo's Nth change fails (EIO) or is killed\n"
    "  --help                 print this and end\n"
    "  --version              print the version and end\n"
    "Exit status: the program's own (0 completed, converted already or left with\n"
    "Esc; 1 stopped on a file error or before a change it could not make safely,\n"
    "or TB.EXE not found);\n"
    "3 when it waits for a key and the keys are used up; 2 for bad options, a\n"
    "drive that is no directory, a disk image refused, an output file that\n"
    "cannot be written or an unfinished run's journal in --undo-dir. --undo and\n"
    "--discard-undo: 0 done, 1 nothing to do, refused or failed.\n";

namespace {

// What an option's handler works on; a handler that refuses its value
// sets Error to why and returns false.
struct ParseState {
    // Both references point at the caller's objects, so a ParseState must not outlive the call
    // that made it.
    HeadlessOptions& Options;
    const TextFileReader& ReadFile;
    std::string Error;
};

using OptionHandler = bool (*)(const std::string& value, ParseState& state);

// A decimal number without sign or blanks, at most max.
bool ParseNumber(std::string_view text, uint64_t max, uint64_t& value) {
    const char* end = text.data() + text.size();
    // from_chars takes no leading blank or plus sign, and no minus for an unsigned type. It stops
    // at the first character that is no digit.
    auto [stop, problem] = std::from_chars(text.data(), end, value);
    // The stop test refuses "64k", where parsing ends at the k. On false, value may still have
    // been written: "24" with max 23 leaves 24 in it.
    return !text.empty() && problem == std::errc{} && stop == end && value <= max;
}

// Returns false in every case, so a handler can refuse and return in one statement. The text reads
// like: "vga" is not mono, cga or ega.
bool Refuse(ParseState& state, const std::string& value, const char* expected) {
    state.Error = "\"" + value + "\" is not " + expected;
    return false;
}

// Parses into a map of its own first, so a refused value leaves the drives collected so far as
// they were.
bool ParseDrive(const std::string& value, ParseState& state) {
    platform::DriveMap given;
    if (!platform::ParseDriveMap(value, given) || given.empty()) {
        return Refuse(state, value,
                      "X=DIR with a drive letter X and a host directory or disk image DIR");
    }
    platform::DriveMap& drives = state.Options.Drives;
    for (const auto& drive : given) {
        // Dropping the old entry first keeps one entry per letter. The new one goes to the end:
        // C=/a, E=/e, C=/b leaves E=/e, C=/b.
        std::erase_if(drives, [&drive](const auto& known) { return known.first == drive.first; });
        drives.push_back(drive);
    }
    return true;
}

bool ParseCwd(const std::string& value, ParseState& state) {
    if (value.empty()) return Refuse(state, value, "a DOS path");
    state.Options.Cwd = value;
    return true;
}

// Looks at the first '=' alone, so "TB=C:\X=Y" and "EMPTY=" pass while "=x" is refused. The text
// is stored whole, and a name given twice is stored twice.
bool ParseEnv(const std::string& value, ParseState& state) {
    size_t equals = value.find('=');
    if (equals == 0 || equals == std::string::npos) return Refuse(state, value, "NAME=VALUE");
    state.Options.Environment.push_back(value);
    return true;
}

// The key parser gets the option's own key list and error text, so the keys of several --keys and
// --keys-file options add up in command-line order.
bool AddKeys(std::string_view script, ParseState& state) {
    return platform::ParseKeyScript(script, state.Options.Keys, state.Error);
}

bool ParseKeys(const std::string& value, ParseState& state) {
    return AddKeys(value, state);
}

bool ParseKeysFile(const std::string& value, ParseState& state) {
    std::string text;
    // An empty name is refused before the reader is called.
    if (value.empty() || !state.ReadFile(value, text)) {
        state.Error = "cannot read \"" + value + "\"";
        return false;
    }
    // Line ends go before parsing, so they type nothing: "b{Enter}\r\nc\n" becomes "b{Enter}c". A
    // key name broken over two lines is joined again.
    std::erase_if(text, [](char ch) { return ch == '\n' || ch == '\r'; });
    return AddKeys(text, state);
}

bool ParseDate(const std::string& value, ParseState& state) {
    const char* expected = "a date YYYY-MM-DD from 1980 to 2099";
    uint64_t year = 0;
    uint64_t month = 0;
    uint64_t day = 0;
    std::string_view text = value;
    // The length is tested first, which makes the reads at 4 and 7 valid. The lower bound on year
    // comes last because year holds the parsed number only by then.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' ||
        !ParseNumber(text.substr(0, 4), 2099, year) || !ParseNumber(text.substr(5, 2), 12, month) ||
        !ParseNumber(text.substr(8, 2), 31, day) || year < 1980) {
        return Refuse(state, value, expected);
    }
    std::chrono::year_month_day date{std::chrono::year{static_cast<int>(year)},
                                     std::chrono::month{static_cast<unsigned>(month)},
                                     std::chrono::day{static_cast<unsigned>(day)}};
    // The limits above let any day up to 31 through. This refuses days the month lacks: 1989-02-29
    // fails, 2000-02-29 passes.
    if (!date.ok()) return Refuse(state, value, expected);
    state.Options.Date = HeadlessDate{static_cast<uint16_t>(year), static_cast<uint8_t>(month),
                                      static_cast<uint8_t>(day)};
    return true;
}

// The hour may have one or two digits, the minute must have two. "9:05" has its colon at 1 and
// size 4, which fits; "12:5" has its colon at 2 and would need size 5. Without a colon, find gives
// npos, which the test for more than 2 refuses before colon + 3 can wrap.
bool ParseTime(const std::string& value, ParseState& state) {
    std::string_view text = value;
    size_t colon = text.find(':');
    uint64_t hour = 0;
    uint64_t minute = 0;
    if (colon == 0 || colon > 2 || text.size() != colon + 3 ||
        !ParseNumber(text.substr(0, colon), 23, hour) ||
        !ParseNumber(text.substr(colon + 1), 59, minute)) {
        return Refuse(state, value, "a time of day HH:MM");
    }
    state.Options.Time = HeadlessTime{static_cast<uint8_t>(hour), static_cast<uint8_t>(minute)};
    return true;
}

// The names are compared exactly, so "EGA" is refused.
bool ParseAdapter(const std::string& value, ParseState& state) {
    if (value == "mono") {
        state.Options.Adapter = platform::DisplayAdapter::Monochrome;
    } else if (value == "cga") {
        state.Options.Adapter = platform::DisplayAdapter::Cga;
    } else if (value == "ega") {
        state.Options.Adapter = platform::DisplayAdapter::Ega;
    } else {
        return Refuse(state, value, "mono, cga or ega");
    }
    return true;
}

bool ParseLocks(const std::string& value, ParseState& state) {
    // Collected apart and stored at the end, so a refused letter leaves the earlier flags alone. A
    // later --locks replaces the whole set, and an empty value turns all locks off.
    uint8_t flags = 0;
    for (char letter : value) {
        switch (letter) {
            case 'C':
            case 'c':
                flags |= platform::CapsLockFlag;
                break;
            case 'N':
            case 'n':
                flags |= platform::NumLockFlag;
                break;
            case 'S':
            case 's':
                flags |= platform::ScrollLockFlag;
                break;
            default:
                return Refuse(state, value, "lock letters: any of C, N and S");
        }
    }
    state.Options.LockFlags = flags;
    return true;
}

bool ParseMemory(const std::string& value, ParseState& state) {
    uint64_t bytes = 0;
    // Zero is accepted and differs from no option at all, which leaves MemoryBudget without a
    // value. The maximum makes the cast below lossless.
    if (!ParseNumber(value, UINT32_MAX, bytes)) {
        return Refuse(state, value, "a number of bytes from 0 to 4294967295");
    }
    state.Options.MemoryBudget = static_cast<uint32_t>(bytes);
    return true;
}

bool ParseFail(const std::string& value, ParseState& state) {
    std::string_view text = value;
    size_t colon = text.find(':');
    uint64_t operation = 0;
    // This status stays when there is no colon, because the second ParseNumber is then skipped.
    uint64_t status = platform::DosStatus::WriteFailed;
    // Without a colon, substr(0, npos) is the whole text: "7" gives operation 7 and the default
    // status. "3:" is refused because ParseNumber takes no empty text, and ":5" for the same
    // reason.
    if (!ParseNumber(text.substr(0, colon), UINT32_MAX, operation) || operation == 0 ||
        (colon != std::string_view::npos &&
         (!ParseNumber(text.substr(colon + 1), INT16_MAX, status) || status == 0))) {
        return Refuse(state, value, "N[:STATUS] with N from 1 and STATUS from 1 to 32767");
    }
    state.Options.Failure =
        HeadlessFailure{static_cast<uint32_t>(operation), static_cast<int16_t>(status)};
    return true;
}

bool ParseKillAtImageStep(const std::string& value, ParseState& state) {
    uint64_t step = 0;
    // Steps count from 1, so 0 names none and is refused.
    if (!ParseNumber(value, UINT32_MAX, step) || step == 0) {
        return Refuse(state, value, "a step number from 1");
    }
    state.Options.KillAtImageStep = static_cast<uint32_t>(step);
    return true;
}

bool ParseDamageImageCopy(const std::string& value, ParseState& state) {
    // Empty is refused because an empty field means no damage. The name is not compared with a
    // list of steps here.
    if (value.empty()) return Refuse(state, value, "the name of a write-back step");
    state.Options.DamageImageCopyAt = value;
    return true;
}

bool ParseFailUndo(const std::string& value, ParseState& state) {
    std::string_view text = value;
    size_t colon = text.find(':');
    uint64_t step = 0;
    // The part after the colon must be exactly "kill": "3:kill" and "7" pass, "2:stop" does not.
    // Zero is refused since it stands for no failure in UndoFailStep.
    if (!ParseNumber(text.substr(0, colon), UINT32_MAX, step) || step == 0 ||
        (colon != std::string_view::npos && text.substr(colon + 1) != "kill")) {
        return Refuse(state, value, "N or N:kill with N from 1");
    }
    state.Options.UndoFailStep = static_cast<uint32_t>(step);
    // Set on both outcomes, so a later "--fail-undo 7" also clears the kill of an earlier
    // "3:kill".
    state.Options.UndoKill = colon != std::string_view::npos;
    return true;
}

// Shared by the options that name an output file. Empty is refused because an empty field means
// that the file is not written. The name is just stored; nothing is opened here.
bool ParseOutputFile(const std::string& value, std::string& file, ParseState& state) {
    if (value.empty()) return Refuse(state, value, "a file name");
    file = value;
    return true;
}

bool ParseScreen(const std::string& value, ParseState& state) {
    return ParseOutputFile(value, state.Options.ScreenFile, state);
}

bool ParseAttrs(const std::string& value, ParseState& state) {
    return ParseOutputFile(value, state.Options.AttrsFile, state);
}

bool ParseLog(const std::string& value, ParseState& state) {
    return ParseOutputFile(value, state.Options.LogFile, state);
}

bool ParseScreenHashes(const std::string& value, ParseState& state) {
    std::string_view text = value;
    const size_t colon = text.find(':');
    uint64_t stride = 0;
    // The first colon divides the value, so the file name may hold more of them: "100:a:b" gives
    // stride 100 and file "a:b". An empty file name and a stride of 0 are refused.
    if (colon == std::string_view::npos || colon + 1 == text.size() ||
        !ParseNumber(text.substr(0, colon), UINT32_MAX, stride) || stride == 0) {
        return Refuse(state, value, "N:FILE with N from 1");
    }
    state.Options.ScreenHashStride = static_cast<uint32_t>(stride);
    state.Options.ScreenHashFile = value.substr(colon + 1);
    return true;
}

// Stores the text without looking at the disk. An empty value is refused because it would look the
// same as an option not given.
bool ParseDirectory(const std::string& value, std::string& directory, ParseState& state) {
    if (value.empty()) return Refuse(state, value, "a directory");
    directory = value;
    return true;
}

bool ParseUndoDir(const std::string& value, ParseState& state) {
    return ParseDirectory(value, state.Options.UndoDir, state);
}

bool ParseDataDir(const std::string& value, ParseState& state) {
    return ParseDirectory(value, state.Options.DataDir, state);
}

// Options without a value.
struct Flag {
    std::string_view Name;
    // A pointer to member lets one table serve whichever HeadlessOptions object SetFlag is given.
    bool HeadlessOptions::*Field;
};

constexpr Flag Flags[] = {
    {"--hot-keys", &HeadlessOptions::HotKeys}, {"--undo", &HeadlessOptions::Undo},
    {"--force", &HeadlessOptions::Force},      {"--discard-undo", &HeadlessOptions::DiscardUndo},
    {"--all", &HeadlessOptions::All},          {"--history", &HeadlessOptions::History},
};

// False means that name is no flag, which is not yet an error: the caller goes on to the options
// with values. Setting a flag twice changes nothing.
bool SetFlag(std::string_view name, HeadlessOptions& options) {
    for (const Flag& flag : Flags) {
        if (flag.Name != name) continue;
        options.*flag.Field = true;
        return true;
    }
    return false;
}

// The undo options make sense only together with an undo directory.
bool CheckUndoOptions(const HeadlessOptions& options, std::string& error) {
    // Tested first, so a lone --undo is told about the missing directory.
    if ((options.Undo || options.DiscardUndo || options.History) && options.UndoDir.empty()) {
        error = "--undo, --history and --discard-undo need --undo-dir";
    } else if (int{options.Undo} + int{options.DiscardUndo} + int{options.History} > 1) {
        // Each bool counts as 0 or 1, so a sum above 1 means that at least two of the three were
        // given.
        error = "--undo, --history and --discard-undo exclude each other";
    } else if (options.Force && !options.Undo) {
        error = "--force goes with --undo";
    } else if (options.All && !options.DiscardUndo) {
        error = "--all goes with --discard-undo";
    } else {
        return true;
    }
    return false;
}

struct Option {
    std::string_view Name;
    OptionHandler Handler;
};

// An option with a value is known only through its row here. Flags is searched first, so a name in
// both tables would not reach its handler.
constexpr Option Options[] = {
    {"--drive", ParseDrive},
    {"--cwd", ParseCwd},
    {"--env", ParseEnv},
    {"--keys", ParseKeys},
    {"--keys-file", ParseKeysFile},
    {"--date", ParseDate},
    {"--time", ParseTime},
    {"--adapter", ParseAdapter},
    {"--locks", ParseLocks},
    {"--memory", ParseMemory},
    {"--fail", ParseFail},
    {"--kill-at-image-step", ParseKillAtImageStep},
    {"--damage-image-copy", ParseDamageImageCopy},
    {"--screen", ParseScreen},
    {"--attrs", ParseAttrs},
    {"--log", ParseLog},
    {"--screen-hashes", ParseScreenHashes},
    {"--undo-dir", ParseUndoDir},
    {"--data-dir", ParseDataDir},
    {"--fail-undo", ParseFailUndo},
};

// Names must match in full, as abbreviations are not tried. The result points into the static
// table, and is null for an unknown name.
const Option* FindOption(std::string_view name) {
    for (const Option& option : Options) {
        if (option.Name == name) return &option;
    }
    return nullptr;
}

}  // namespace

// Adds to what options already holds, so the caller should pass a fresh object.
bool ParseHeadlessOptions(const std::vector<std::string>& args, const TextFileReader& readFile,
                          HeadlessOptions& options, std::string& error) {
    ParseState state{options, readFile, {}};
    bool optionsEnded = false;
    for (size_t at = 0; at < args.size(); ++at) {
        const std::string& arg = args[at];
        // The size test makes a lone "-" and an empty argument parameters.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            options.Parameters.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Returns before the default drive is set and the undo options are checked, so "--undo
        // --help" succeeds. A bad argument ahead of it has already failed.
        if (arg == "--help" || arg == "--version") {
            options.Request = arg == "--help" ? HeadlessRequest::Help : HeadlessRequest::Version;
            return true;
        }
        // The whole argument is compared, so "--hot-keys=yes" is no flag and ends as an unknown
        // option.
        if (SetFlag(arg, options)) continue;
        // The first '=' divides: "--drive=D=/tmp/d" gives the name "--drive" and the value
        // "D=/tmp/d".
        size_t equals = arg.find('=');
        std::string name = arg.substr(0, equals);
        const Option* option = FindOption(name);
        if (option == nullptr) {
            error = "unknown option \"" + name + "\"";
            return false;
        }
        std::string value;
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (at + 1 < args.size()) {
            // The next argument is taken whatever it looks like, even "--" or "--help". Advancing
            // at keeps the loop from reading it again.
            value = args[++at];
        } else {
            error = "option " + name + " needs a value";
            return false;
        }
        if (!option->Handler(value, state)) {
            error = name + ": " + state.Error;
            return false;
        }
    }
    // Added after the pass and only when no drive was given, so "--drive D=/tmp/d" alone leaves no
    // drive C.
    if (options.Drives.empty()) options.Drives.emplace_back('C', "/");
    return CheckUndoOptions(options, error);
}

}  // namespace tb
