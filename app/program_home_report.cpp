/*
 * Turns the recorded search for the program directory into one line of text, or an empty string
 * when nothing was recorded as missing.
 */
#include "app/program_home_report.h"

#include "driver/program_home.h"

namespace tb {

namespace {

// An empty list reads as the bare word unset, a filled one stands in quotes, so the two cannot be
// confused.
std::string ListText(const std::string& list) {
    return list.empty() ? std::string("unset") : "\"" + list + "\"";
}

}  // namespace

std::string ProgramHomeMissingLine(const std::string& program, const std::string& drives,
                                   const std::string& remedy) {
    const ProgramHomeSearchRecord& search = ProgramHomeSearch;
    if (!search.Missing) return {};
    return program + ": no " + search.File + " in the current directory " +
           search.CurrentDirectory + ", in the directories of PATH (" + ListText(search.Path) +
           ") or of " + search.ListVariable + " (" + ListText(search.List) + "), with the drives " +
           drives + (remedy.empty() ? "" : "; " + remedy);
}

}  // namespace tb
