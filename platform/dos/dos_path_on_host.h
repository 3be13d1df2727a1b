// Where a DOS path of the run lies on the host, for the messages a program
// writes after the run.
#pragma once

#include <string>
#include <string_view>

namespace tb::platform {

// The host path that dosPath stands for, whether or not anything is there
// (each name matched in any letter case, as the run matches it); inside a
// disk image its place there, "/home/ann/disk.img::\DATA\2027". Empty when
// its drive is not mapped or a directory on the way is missing.
std::string HostPathOfDos(std::string_view dosPath);

// Where a fiscal year was not found in the data directory hostDir, what
// the user may give instead: "the fiscal years in /home/ann/DATA are 1989,
// 1990: ..."; or that it holds none, and, where it is named like a year
// itself, that its parent is the data directory to give.
std::string FiscalYearsAdvice(const std::string& hostDir);

}  // namespace tb::platform
