// The program directory: where the suite's executable, and with it the
// configuration file, is installed.
#pragma once

#include <string>
#include <string_view>

#include "core/counted_string.h"

namespace tb {

// The suite's base name: its executable TB.EXE, its configuration file
// TB.CFG and the environment variable TB that may list its directory.
constexpr std::string_view BaseName = "TB";

// Drive, absolute directory and a trailing "\", upper case: "C:\TB\".
extern CountedString<67> ProgramDirectory;

// No program directory found yet.
void StartProgramHome();

// Looks for baseName.EXE in the current directory, then in each directory
// of PATH, then in each directory listed by the variable named baseName,
// and sets ProgramDirectory to the directory where it is found. When it is
// nowhere, shows the installation message on row 24 and ends the process.
void LocateProgramHome(std::string_view baseName);

// The search of LocateProgramHome alone: the full DOS path of the directory
// where baseName.EXE is found, with a trailing "\" ("C:\TB\"), or an empty
// text when it is nowhere. Nothing is shown and nothing is changed.
std::string FindProgramHome(std::string_view baseName);

}  // namespace tb
