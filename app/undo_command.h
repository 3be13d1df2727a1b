// The undo journal as both programs offer it: turned on for a run, the
// actions --undo and --discard-undo, and the line shown after a run.
#pragma once

#include <string>

namespace tb {

// How the program names itself and its two undo commands in messages:
// "tbupgrade", "tbupgrade --undo", "tbupgrade --discard-undo".
struct UndoCommands {
    std::string Program;
    std::string Undo;
    std::string Discard;
};

constexpr int RefusedToStartStatus = 2;

// Turns the journal on in dir for the coming run. When dir holds the
// journal of an unfinished run that changed files, or cannot be used, says
// so on standard error and ends the process with RefusedToStartStatus.
void StartRunJournal(const UndoCommands& commands, const std::string& dir);

// Puts back what the last run changed (force: also over files changed
// since), naming each file on standard output; or, discard, drops the
// journal. Returns the exit status: 0 done, 1 refused or failed.
int UndoLastRun(const UndoCommands& commands, const std::string& dir, bool force);
int DiscardUndo(const UndoCommands& commands, const std::string& dir);

// After the program's end: the line that says how the run can be undone,
// or that it stopped and how to put every file back; empty when the run
// changed nothing.
std::string RunOutcomeLine(const UndoCommands& commands);

}  // namespace tb
