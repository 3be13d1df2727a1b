// What a run started with the same settings will find before its first
// change: the program directory, the data directory and the fiscal year as
// it resolves them, the paths its fields would cut, names that differ only
// in letter case, and the places it must write where it may not. Found
// through the DOS services with the run's own searches and checks; nothing
// is changed.
#pragma once

#include <string>
#include <vector>

namespace tb::precheck {

// The settings of the run, as tbupgrade takes them.
struct RunSettings {
    std::string Drives;                    // TBUPGRADE_DRIVES; empty: C: is /
    std::vector<std::string> Environment;  // TB and PATH among them
    std::string ProgramDir;                // --program-dir, a host path; empty: TB and PATH
    std::string DataDir;                   // --data-dir, a host path; empty: as offered
    std::string FiscalYear;
    bool UpMode = false;
};

// A stop of the run: the two lines it would show, or what it would meet.
struct StartStop {
    std::string Line1;
    std::string Line2;
};

struct RunStart {
    std::string ProgramDirectory;  // DOS, "C:\TB\"; empty when not found
    std::string ProgramHost;
    std::string ConfigHost;     // TB.CFG on the host; empty when there is none
    std::string DataDirectory;  // DOS, without a trailing "\"
    std::string DataHost;
    std::string FiscalYearHost;
    // A place the run writes where it may not ("TB.RMD: Permission denied").
    std::vector<std::string> Unwritable;
    // Why the run would stop whatever the data set holds; the first is the
    // run's own stop. Empty when the scratch run can tell.
    std::vector<StartStop> Stops;
};

// Sets up the DOS services as the run would and looks; the DOS services
// are left set up.
RunStart ExamineRunStart(const RunSettings& settings);

// The report's lines on what was found: "Program directory: C:\TB\ (/a/TB)".
std::string RunStartText(const RunStart& start, const RunSettings& settings);

}  // namespace tb::precheck
