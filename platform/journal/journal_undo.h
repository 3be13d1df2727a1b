// Putting back what the last run changed, from the undo journal it left,
// and dropping a journal without using it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tb::platform {

enum class UndoResult : uint8_t { Done, NothingToUndo, ChangedSinceRun, Failed };

struct UndoReport {
    std::vector<std::string> PutBack;  // host paths given back their original
    std::vector<std::string> Removed;  // host paths the run had created
    std::vector<std::string> Changed;  // changed since the run ended (ChangedSinceRun)
    std::string Error;                 // what failed (Failed)
};

// Restores every path the last run in dir changed to its state before the
// run, then removes the journal. A run that ended left the state of each
// path; unless force, a path that differs from it (size or modification
// time) refuses the whole undo. A killed run left none, and its files are
// taken as it left them. After a failure part way the journal stays, and
// a repeat goes on where this one stopped.
UndoResult UndoLastRun(const std::string& dir, bool force, UndoReport& report);

// Removes the journal in dir, keeping every file as it is; NothingToUndo
// when there is none.
UndoResult DiscardJournal(const std::string& dir, std::string& error);

}  // namespace tb::platform
