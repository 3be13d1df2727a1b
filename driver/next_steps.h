// What the run last asked for in vain, where the suite's own message names
// no next step: the program that started the run tells its user how to go
// on after the end (app/next_step_report.h). Each fact is cleared once the
// run gets past the prompt it belongs to.
#pragma once

#include <string>

namespace tb {

struct NextStepRecord {
    // The fiscal-year directory that "Path not found." last answered at the
    // year prompt, and the data directory it was looked for in (DOS paths).
    std::string MissingFiscalYear;
    std::string FiscalYearParent;
    // What was typed at the data directory prompt when "Path not found."
    // and the create question answered it.
    std::string MissingDataDirectory;
};

extern NextStepRecord NextSteps;

}  // namespace tb
