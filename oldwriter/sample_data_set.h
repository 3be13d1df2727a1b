// A complete little data set of the earlier version, for trying the
// upgrade: a program directory with a stand-in TB.EXE, a data directory
// and the fiscal year 1989.
#pragma once

#include <string>

namespace tb::oldwriter {

constexpr const char* SampleProgramDirectory = "TB";
constexpr const char* SampleDataDirectory = "DATA";
constexpr const char* SampleFiscalYear = "1989";

// Writes dir/TB/TB.EXE, the phone and reminder files in dir/DATA and the
// rest in dir/DATA/1989: eight accounts, two of each type, with register
// entries; main categories whose sub-categories are scattered through the
// list, with figures; bills, phone entries and reminders.
bool WriteSampleDataSet(const std::string& dir, std::string& error);

// Makes dir, when missing, a program directory: dir/TB.EXE, a stand-in that
// the upgrade finds by its name.
bool WriteProgramDirectory(const std::string& dir, std::string& error);

}  // namespace tb::oldwriter
