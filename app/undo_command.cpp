#include "app/undo_command.h"

#include <cstdlib>
#include <iostream>

#include "platform/journal/dos_journal.h"
#include "platform/journal/journal_undo.h"

namespace tb {

void StartRunJournal(const UndoCommands& commands, const std::string& dir) {
    std::string error;
    switch (platform::StartJournal(dir, error)) {
        case platform::JournalStart::Started:
            return;
        case platform::JournalStart::UnfinishedRun:
            std::cerr << commands.Program
                      << ": the last run did not complete and changed files; nothing is started.\n"
                      << "  " << commands.Undo
                      << "  puts every file back as it was before that run\n"
                      << "  " << commands.Discard << "  keeps the files as that run left them\n";
            break;
        case platform::JournalStart::Unusable:
            std::cerr << commands.Program << ": " << error << "\n";
            break;
    }
    std::exit(RefusedToStartStatus);
}

int UndoLastRun(const UndoCommands& commands, const std::string& dir, bool force) {
    platform::UndoReport report;
    platform::UndoResult result = platform::UndoLastRun(dir, force, report);
    for (const std::string& path : report.Removed) std::cout << "removed  " << path << "\n";
    for (const std::string& path : report.PutBack) std::cout << "put back " << path << "\n";
    switch (result) {
        case platform::UndoResult::Done:
            std::cout << "Every file is as it was before the last run.\n";
            return 0;
        case platform::UndoResult::NothingToUndo:
            std::cerr << commands.Program << ": no run to undo in " << dir << "\n";
            break;
        case platform::UndoResult::ChangedSinceRun:
            for (const std::string& path : report.Changed) {
                std::cerr << commands.Program << ": changed since the run: " << path << "\n";
            }
            std::cerr << commands.Program << ": nothing is undone; " << commands.Undo
                      << " --force undoes the run over these changes\n";
            break;
        case platform::UndoResult::Failed:
            std::cerr << commands.Program << ": the undo stopped: " << report.Error << "\n"
                      << "  " << commands.Undo << " again goes on from there\n";
            break;
    }
    return 1;
}

int DiscardUndo(const UndoCommands& commands, const std::string& dir) {
    std::string error;
    switch (platform::DiscardJournal(dir, error)) {
        case platform::UndoResult::Done:
            std::cout << "The journal of the last run is dropped; the files stay as they are.\n";
            return 0;
        case platform::UndoResult::NothingToUndo:
            std::cerr << commands.Program << ": no journal in " << dir << "\n";
            return 1;
        default:
            std::cerr << commands.Program << ": " << error << "\n";
            return 1;
    }
}

std::string RunOutcomeLine(const UndoCommands& commands) {
    switch (platform::JournalOutcome()) {
        case platform::RunOutcome::Completed:
            return commands.Undo + " puts every file back as it was before this run.";
        case platform::RunOutcome::Stopped:
            return "The run stopped: " + commands.Undo +
                   " puts every file back as it was before the run.";
        case platform::RunOutcome::NoChanges:
            break;
    }
    return {};
}

}  // namespace tb
