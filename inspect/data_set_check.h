// The check of a data set before its conversion: the real run on a scratch
// copy says whether it would complete, or where and why it would stop, and
// which files it would have changed by then; a look at the data set adds
// what the run would leave behind or drop. The data set is only read.
#pragma once

#include <string>
#include <vector>

#include "inspect/run_verdict.h"

namespace tb::inspect {

struct FileChange {
    std::string Name;  // relative to the data directory: "1989/BILLS.FIL"
    std::string What;  // "changed", "created", "deleted"
};

struct CheckReport {
    bool Ran = false;  // false: Error says why the run could not be tried
    std::string Error;
    RunVerdict Verdict;
    std::vector<FileChange> Changes;
    std::vector<std::string> Leftovers;

    bool WouldComplete() const { return Ran && Verdict.Ending == RunEnding::Completed; }
};

CheckReport CheckDataSet(const std::string& headlessProgram, const std::string& dataDir,
                         const std::string& fiscalYear, bool upMode);

std::string CheckReportText(const CheckReport& report, const std::string& dataDir);

}  // namespace tb::inspect
