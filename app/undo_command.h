// The undo journal as both programs offer it: turned on for a run, the
// actions --undo, --discard-undo and --history on the runs of a data set,
// and the line shown after a run.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/program_commands.h"

namespace tb {

// How the program names itself and starts again for the commands it
// prints (--undo, --discard-undo, --history, each with --data-dir), and
// the width of the terminal they are printed on (0: none, not wrapped).
struct UndoCommands {
    ProgramStart Start;
    size_t Width = 0;
};

// Where the journal lives and which data set a command is about: the
// state directory and the data directory (a host path).
struct UndoPlace {
    std::string StateDir;
    std::string DataDir;
};

constexpr int RefusedToStartStatus = 2;

// Turns the journal on for the coming run with its parameters.
// When the data set's latest run or undo did not finish, or the journal
// cannot be used, says so on standard error, naming the data set and the
// run, and ends the process with RefusedToStartStatus.
void StartRunJournal(const UndoCommands& commands, const UndoPlace& place,
                     const std::vector<std::string>& parameters);

// Puts back what the data set's latest run changed (force: also over files
// changed since), naming each file on standard output; drops the latest
// run (all: every run) from the history; or lists the history. Each
// returns the exit status: 0 done, 1 nothing to do, refused or failed.
int UndoLastRun(const UndoCommands& commands, const UndoPlace& place, bool force);
int DiscardUndo(const UndoCommands& commands, const UndoPlace& place, bool all);
int ShowHistory(const UndoCommands& commands, const UndoPlace& place);

// After the program's end: the lines that say how the run can be undone,
// or that it stopped and how to put every file back; that only TB.CFG was
// written, when the run ended before its first conversion; that no file
// was changed, when every change failed (the run is then dropped from the
// history of its data set, under stateDir) or when the run changed none.
std::string RunOutcomeLine(const UndoCommands& commands, const std::string& stateDir);

}  // namespace tb
