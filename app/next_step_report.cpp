/*
 * Turns the paths a run left in the global NextSteps into lines of advice that set DOS paths
 * beside host paths. It must be called after the run has filled that record; empty fields give no
 * lines.
 */
#include "app/next_step_report.h"

#include "driver/next_steps.h"
#include "platform/dos/dos_path_on_host.h"

namespace tb {

namespace {

std::string MissingYearLine(const std::string& program) {
    const NextStepRecord& steps = NextSteps;
    const std::string year = platform::HostPathOfDos(steps.MissingFiscalYear);
    const std::string parent = platform::HostPathOfDos(steps.FiscalYearParent);
    // Without both host paths there is nothing to advise. The empty result tells NextStepLines to
    // leave the line out.
    if (year.empty() || parent.empty()) return {};
    return program + ": the fiscal year " + steps.MissingFiscalYear + " is " + year +
           ", which does not exist; " + platform::FiscalYearsAdvice(parent);
}

std::string MissingDataDirectoryLine(const std::string& program, const std::string& drives) {
    std::string typed = NextSteps.MissingDataDirectory;
    // "C:\DATA\" loses its last backslash, while a root such as "C:\" has just three characters
    // and keeps it.
    if (typed.size() > 3 && typed.ends_with('\\')) typed.pop_back();
    const std::string prompt = "the data directory prompt takes DOS paths such as C:\\DATA";
    // Text that starts like a host path is not sent through the DOS path conversion.
    if (typed.starts_with("/") || typed.starts_with("~")) {
        return program + ": " + prompt + ", not host paths such as " + typed + "; the drives are " +
               drives;
    }
    const std::string host = platform::HostPathOfDos(typed);
    return program + ": " + typed + " is " + (host.empty() ? "on no drive" : host) +
           ", which does not exist; " + prompt + ", on the drives " + drives;
}

}  // namespace

std::vector<std::string> NextStepLines(const std::string& program, const std::string& drives) {
    std::vector<std::string> lines;
    if (!NextSteps.MissingDataDirectory.empty())
        lines.push_back(MissingDataDirectoryLine(program, drives));
    if (!NextSteps.MissingFiscalYear.empty()) {
        if (std::string line = MissingYearLine(program); !line.empty()) lines.push_back(line);
    }
    return lines;
}

}  // namespace tb
