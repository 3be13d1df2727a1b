// The line on standard error after "TB file(s) not found.": where the run
// looked for the program directory and what was missing there.
#pragma once

#include <string>

namespace tb {

// Empty when the run found its program directory (or did not look). drives
// is the drive map as the user gave it or as it was derived, with where it
// came from: "C=/home/ann/dos (TBUPGRADE_DRIVES)"; remedy, where not empty,
// follows after "; ".
std::string ProgramHomeMissingLine(const std::string& program, const std::string& drives,
                                   const std::string& remedy);

}  // namespace tb
