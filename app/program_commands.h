// The commands a program prints for its user to run next: named so that
// they work when pasted into a fresh shell, wherever that shell is, and
// laid out so that they can be pasted whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tb {

// text as one word of a POSIX shell: as it stands when it holds only
// characters no shell treats specially, else in single quotes.
std::string ShellWord(std::string_view text);

// The program as it was started: argv0 as given where the shell found it
// through PATH (no "/" in it), else its absolute path; as a shell word.
std::string ProgramAsStarted(const char* argv0);

// How a program is started again for a command it prints: its name in its
// messages, and the shell words that start it as this one was started
// (the settings it was given, NAME=value, the program, the options that
// every command of it needs again).
struct ProgramStart {
    std::string Name;
    std::vector<std::string> Words;
};

// The command the user is told to run: the start's words, the action's
// (each quoted for the shell), then --data-dir DIR where dataDir is given.
// It stands on lines of its own, each indented by two spaces; where width
// is not 0 it is wrapped at spaces within width columns (never inside a
// word), each line but the last ending in " \" so that the lines paste as
// one command.
std::string PrintedCommand(const ProgramStart& start, const std::vector<std::string>& action,
                           const std::string& dataDir, size_t width);

// what the command does, then the command: "what:\n  command\n".
std::string CommandHint(const std::string& what, const ProgramStart& start,
                        const std::vector<std::string>& action, const std::string& dataDir,
                        size_t width);

}  // namespace tb
