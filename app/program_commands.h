// The commands a program prints for its user to run next: named so that
// they work when pasted into a fresh shell, wherever that shell is.
#pragma once

#include <string>
#include <string_view>

namespace tb {

// text as one word of a POSIX shell: as it stands when it holds only
// characters no shell treats specially, else in single quotes.
std::string ShellWord(std::string_view text);

// The program as it was started: argv0 as given where the shell found it
// through PATH (no "/" in it), else its absolute path; as a shell word.
std::string ProgramAsStarted(const char* argv0);

}  // namespace tb
