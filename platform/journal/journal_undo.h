// Putting back the runs of a data set from their journals, latest first,
// one run per call; dropping runs from the history without using them;
// and the history as it stands.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/journal/journal_format.h"

namespace tb::platform {

enum class UndoResult : uint8_t { Done, NothingToUndo, ChangedSinceRun, Failed };

struct UndoReport {
    std::string DataSet;               // the data directory, resolved
    uint32_t Run = 0;                  // the run undone or dropped (the latest)
    uint32_t RunsLeft = 0;             // the runs of the data set kept after this call
    std::vector<std::string> PutBack;  // host paths given back their original
    std::vector<std::string> Removed;  // host paths the run had created
    std::vector<std::string> Changed;  // changed since the run ended (ChangedSinceRun)
    std::string Error;                 // what failed (Failed)
};

// Restores every path the latest run of the data set in dataDir changed
// to its state before that run, then drops the run from the history. A
// run that ended left the state of each path; unless force, a path that
// differs from it (size or modification time) refuses the whole undo. A
// killed run left none, and its files are taken as it left them. Before
// its first change the undo marks the run as being undone, synced: after
// a kill or a failure part way, a repeat goes on where this one stopped,
// taking each path already given back (its kept original gone and the
// file equal to it) as done. A kept original that is missing otherwise
// stops the undo with the path named.
UndoResult UndoLatestRun(const std::string& stateDir, const std::string& dataDir, bool force,
                         UndoReport& report);

// Drops the latest run of the data set from its history (every run, with
// all), keeping every file as it is; NothingToUndo when there is none.
// report.Run is the run dropped (the oldest one dropped, with all).
UndoResult DiscardRuns(const std::string& stateDir, const std::string& dataDir, bool all,
                       UndoReport& report);

// One run of a data set's history as its journal tells it; Problem says
// why the journal does not read.
struct RunSummary {
    uint32_t Number = 0;
    journal::JournalContents Contents;
    std::string Problem;
};

// The runs of the data set in dataDir, oldest first.
UndoResult ReadHistory(const std::string& stateDir, const std::string& dataDir,
                       std::vector<RunSummary>& runs, UndoReport& report);

// For tests: called before each change an undo makes (its mark, each path,
// the drop of the run), numbered from 1; a non-zero errno value fails
// that change.
void SetUndoStepHook(std::function<int(int step)> hook);

}  // namespace tb::platform
