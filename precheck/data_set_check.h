// The check of a data set before its conversion: the run's start with the
// user's settings is looked at as the run makes it, then the real run on a
// scratch copy says whether it would complete, or where and why it would stop, and
// which files it would have changed by then; a look at the data set adds
// what the run would leave behind or drop. The data set is only read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "precheck/run_start.h"
#include "precheck/run_verdict.h"

namespace tb::precheck {

struct FileChange {
    std::string Name;   // relative to the data directory: "1989/BILLS.FIL"
    std::string What;   // "changed", "created", "deleted"
    uint64_t Size = 0;  // after the run
};

struct CheckReport {
    RunStart Start;    // what the run meets at its start, with the user's settings
    bool Ran = false;  // false: Start.Stops or Error says why the run was not tried
    std::string Error;
    RunVerdict Verdict;
    std::vector<FileChange> Changes;
    std::vector<std::string> Leftovers;
    int64_t FreeBytes = -1;  // on the data set's file system; -1: not known
    // Names the scratch copy could not carry as their kind, which the run
    // would change: the run refuses to open them.
    std::vector<std::string> Refused;

    bool WouldComplete() const {
        return Ran && Refused.empty() && Verdict.Ending == RunEnding::Completed;
    }
};

// First looks at what the run with these settings meets at its start;
// when nothing there stops it, runs it on a scratch copy of the data set.
CheckReport CheckDataSet(const std::string& headlessProgram, const RunSettings& settings);

std::string CheckReportText(const CheckReport& report, const RunSettings& settings);

}  // namespace tb::precheck
