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

enum class UndoResult : uint8_t {
    Done,
    NothingToUndo,
    ChangedSinceRun,
    ChangedSincePutBack,  // a resumed undo found files it had put back changed
    Failed
};

struct UndoReport {
    std::string DataSet;               // the data directory, resolved
    uint32_t Run = 0;                  // the run undone or dropped (the latest)
    uint32_t RunsLeft = 0;             // the runs of the data set kept after this call
    std::vector<std::string> PutBack;  // host paths given back their original
    std::vector<std::string> Removed;  // host paths the run had created
    std::vector<std::string> Changed;  // changed since the run ended (ChangedSinceRun)
    // Put back by an undo cut short and changed since: named, and with
    // force left as they are.
    std::vector<std::string> ChangedSincePutBack;
    // What the undo could not put back, each "PATH: why"; it keeps the run
    // and every kept file.
    std::vector<std::string> NotRestored;
    std::string Error;  // what failed (Failed)
};

// Restores every path the latest run of the data set in dataDir changed
// to its state before that run, then drops the run from the history. The
// journal is read against the data set's own roots (journal_store.h), and
// before any change every record is checked: a path the run created is
// removed only when it is the user's and newer than the run (and, for a
// run that ended, its record of what it left names it); a kept file is
// used only when it is a plain file of the user's with one link, closed to
// others' writing, of the recorded size and modification time. A record
// that fails refuses the whole undo, its line named. A run that ended left
// the state of each path; unless force, a path that differs from it (size
// or modification time) refuses the whole undo. A killed run left none,
// and its files are taken as it left them. Before its first change the
// undo marks the run as being undone, synced. Each path it puts back is
// checked against the record (size, time, mode); what it cannot put back
// is named in NotRestored, the run and its kept files stay (Failed), and a
// repeat goes on, taking each path already given back (its kept file gone
// and the file as recorded) as done. One given back and changed since is
// named (ChangedSincePutBack); with force it is left as it is and the undo
// finishes. The run is dropped only when every kept file of it is
// accounted for by a line of its journal.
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
