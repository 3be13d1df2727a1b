/*
 * Compares paths, file names and lock results with what a run may accept, and ends the run with
 * two message lines when one does not fit. GuardDataSet takes both directory locks first, then
 * enters the undo journal, and reads the directory listings last. CutPathProblem and
 * CaseTwinsAmong just return text, empty when nothing is wrong, and StopOnCutPath and
 * StopOnCaseTwins turn a text into a stop.
 */
#include "driver/start_checks.h"

#include <algorithm>
#include <array>
#include <map>

#include "errors/file_errors.h"
#include "platform/ascii_case.h"
#include "platform/dos/dos.h"
#include "screen/message_lines.h"

namespace tb {

namespace {

// The files a run creates, converts, replaces or erases, upper case.
constexpr std::array<std::string_view, 11> FiscalYearFiles = {
    "CONTROL.FIL", "TEMP.CTL", "ACCOUNTS.FIL", "CODES.FIL", "CATEGORY.FIL", "SUMMARY.FIL",
    "SUMMARY.TOT", "TEMP.SUM", "BILLS.FIL",    "BILL.NEW",  "TEMP.ACC"};
constexpr std::array<std::string_view, 6> DataDirectoryFiles = {"TB.PH1",   "TB.PH2", "TEMP.PH1",
                                                                "TEMP.PH2", "TB.RMD", "TEMP.RMD"};

// A register file: "ACCOUNT." and three digits.
bool IsRegisterName(std::string_view upper) {
    constexpr std::string_view prefix = "ACCOUNT.";
    // ACCOUNT.012 passes; ACCOUNT.12 fails on its length and ACCOUNT.TMP on its letters. The
    // length is tested before the iterator moves past the prefix, for which a shorter name would
    // not have room.
    return upper.size() == prefix.size() + 3 && upper.starts_with(prefix) &&
           std::all_of(upper.begin() + prefix.size(), upper.end(),
                       [](char ch) { return ch >= '0' && ch <= '9'; });
}

}  // namespace

bool IsChangedFile(std::string_view upper, bool fiscalYearDirectory) {
    auto listed = [upper](const auto& names) {
        return std::find(names.begin(), names.end(), upper) != names.end();
    };
    // The comparison is exact, so a name still in lower case matches nothing. Register names count
    // in the fiscal-year directory alone.
    return fiscalYearDirectory ? listed(FiscalYearFiles) || IsRegisterName(upper)
                               : listed(DataDirectoryFiles);
}

namespace {

[[noreturn]] void StopBeforeChange(std::string_view line1, std::string_view line2,
                                   int code = StoppedExitCode) {
    ShowMessageLines(line1, line2);
    FatalStop(code);
}

void LockOrStop(const std::string& directory) {
    const int16_t status = platform::LockDirectory(directory);
    if (status == platform::DosStatus::AccessDenied) {
        StopBeforeChange("Another run is using this directory; nothing was changed:", directory);
    }
    // Any other failure to lock is reported as a file error, which also ends the run, so
    // LockOrStop returns only after an Ok status.
    if (status != platform::DosStatus::Ok) ReportFileError(directory, status);
}

void StopOnCaseTwins(const std::string& directory, bool fiscalYearDirectory) {
    const std::string twins =
        CaseTwinsAmong(platform::DirectoryNames(directory), fiscalYearDirectory);
    if (twins.empty()) return;
    StopBeforeChange(CaseTwinsText, twins + " in " + directory);
}

}  // namespace

std::string CutPathProblem(std::string_view path, std::size_t limit) {
    if (path.size() <= limit) return {};
    return "Path longer than " + std::to_string(limit) +
           " characters, the most it may have; nothing was changed:";
}

void StopOnCutPath(std::string_view path, std::size_t limit) {
    const std::string problem = CutPathProblem(path, limit);
    if (!problem.empty()) StopBeforeChange(problem, path);
}

std::string CaseTwinsAmong(const std::vector<std::string>& names, bool fiscalYearDirectory) {
    std::map<std::string, std::vector<std::string>> spellings;
    for (const std::string& name : names) {
        std::string upper = UpperAscii(name);
        if (IsChangedFile(upper, fiscalYearDirectory)) spellings[upper].push_back(name);
    }
    // The map is ordered by upper-case name and each group is sorted, so the answer does not
    // depend on the order of the listing. BILLS.FIL, Bills.fil and bills.fil give "BILLS.FIL and
    // Bills.fil"; a third spelling is left out.
    for (auto& [upper, found] : spellings) {
        if (found.size() < 2) continue;
        std::sort(found.begin(), found.end());
        return found[0] + " and " + found[1];
    }
    return {};
}

void GuardProgramHome(std::string_view programDirectory) {
    LockOrStop(platform::ExpandDosPath(programDirectory));
}

void GuardDataSet(std::string_view dataDirectory, bool upMode) {
    const std::string data = platform::ExpandDosPath(dataDirectory);
    // The run must already stand in the fiscal year, since the current directory is taken for it;
    // RunUpgrade sees to that with EnterFiscalYear.
    const std::string fiscalYear = platform::GetCurrentDirectory();
    LockOrStop(data);
    LockOrStop(fiscalYear);
    if (std::string refused = platform::EnterDataSetJournal(data); !refused.empty()) {
        StopBeforeChange("The undo journal keeps this data set; nothing in it was changed:",
                         refused, RefusedByJournalExitCode);
    }
    StopOnCaseTwins(data, false);
    if (!upMode) StopOnCaseTwins(fiscalYear, true);
}

}  // namespace tb
