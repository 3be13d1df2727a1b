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

// The unit's state (the search apart), assigned whole by StartProgramHome.
struct ProgramHomeState {
    // Drive, absolute directory and a trailing "\", upper case: "C:\TB\".
    CountedString<67> ProgramDirectory;
    bool operator==(const ProgramHomeState&) const = default;
};
inline ProgramHomeState ProgramHome;

// Where the search for the program directory looked, as the program saw
// it: the current directory and the DOS lists of PATH and of the variable
// named by the base name. Missing is set when the file was nowhere.
struct ProgramHomeSearchRecord {
    bool Missing = false;
    std::string File;  // "TB.EXE"
    std::string CurrentDirectory;
    std::string Path;
    std::string ListVariable;  // the variable's name: "TB"
    std::string List;
};
extern ProgramHomeSearchRecord ProgramHomeSearch;

// The exit status of a run that found no program directory: nothing was
// converted, and the user has an installation to put right.
constexpr int NotInstalledExitCode = 1;

// No program directory found yet, no search made.
void StartProgramHome();

// Looks for baseName.EXE in the current directory, then in each directory
// of PATH, then in each directory listed by the variable named baseName,
// and sets ProgramDirectory to the directory where it is found. When it is
// nowhere, shows the installation message on row 24 and ends the process
// with NotInstalledExitCode, the search kept in ProgramHomeSearch.
void LocateProgramHome(std::string_view baseName);

// The search of LocateProgramHome alone: the full DOS path of the directory
// where baseName.EXE is found, with a trailing "\" ("C:\TB\"), or an empty
// text when it is nowhere. Nothing is shown and nothing is changed.
std::string FindProgramHome(std::string_view baseName);

}  // namespace tb
