// The checks a run makes before its first change to the user's files: a
// path that a DOS field would cut, a second run on the same directories,
// and names that differ only in letter case. Each stops the run with a
// message, the alarm and StoppedExitCode, leaving every file as it was.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tb {

// Stops the run when path is longer than limit, the length its field
// keeps: the cut path would name another file or directory.
void StopOnCutPath(std::string_view path, std::size_t limit);
// The message StopOnCutPath shows above the path; empty when path fits.
std::string CutPathProblem(std::string_view path, std::size_t limit);

// True when a run changes (creates, converts, replaces or erases) the file
// of that upper-case name in the fiscal-year directory or, with
// fiscalYearDirectory false, in the data directory.
bool IsChangedFile(std::string_view upper, bool fiscalYearDirectory);

// Locks the program directory for this run before TB.CFG is read: a
// missing one is written at once, and every run writes it at its end.
void GuardProgramHome(std::string_view programDirectory);

// Locks the data directory and the fiscal-year directory (the current
// one) for this run, files the run under the data set in the undo
// journal's history (stopping when an unfinished run or undo of that data
// set is in the way), then looks in both for names of files the run will
// change that differ only in letter case. With upMode only the data
// directory's files are changed, so only they are looked at.
void GuardDataSet(std::string_view dataDirectory, bool upMode);

// The first line of the stop on such names.
constexpr std::string_view CaseTwinsText =
    "Names that differ only in letter case; nothing was changed:";

// The first pair of names among names that differ only in letter case and
// name a file the run changes in that directory ("a and b"); empty when
// there is none.
std::string CaseTwinsAmong(const std::vector<std::string>& names, bool fiscalYearDirectory);

}  // namespace tb
