#include "app/undo_command.h"

#include <cstdlib>
#include <iostream>
#include <vector>

#include "app/program_commands.h"
#include "platform/journal/dos_journal.h"
#include "platform/journal/journal_undo.h"

namespace tb {

namespace {

std::string RunOf(const std::string& dataSet, uint32_t run) {
    return "run " + std::to_string(run) + " of " + dataSet;
}

// A command on the history of a data set, named so that it works pasted
// anywhere.
std::string OnDataSet(const std::string& command, const std::string& dataSet) {
    return command + (dataSet.empty() ? "" : " --data-dir " + ShellWord(dataSet));
}

// The end of a command on the history: what failed, or nothing to do.
int Refused(const UndoCommands& commands, platform::UndoResult result,
            const platform::UndoReport& report, const std::string& dataDir) {
    if (result == platform::UndoResult::NothingToUndo) {
        std::cerr << commands.Program << ": no run to undo for "
                  << (report.DataSet.empty() ? dataDir : report.DataSet) << "\n";
    } else {
        std::cerr << commands.Program << ": " << report.Error << "\n";
    }
    return 1;
}

}  // namespace

void StartRunJournal(const UndoCommands& commands, const UndoPlace& place,
                     const std::vector<std::string>& parameters) {
    std::string arguments;
    for (const std::string& parameter : parameters)
        arguments += (arguments.empty() ? "" : " ") + parameter;
    platform::JournalRefusal refusal;
    // TB.CFG, through its work file, is written at every start: a run cut
    // off with nothing else changed leaves no data set half done.
    switch (platform::StartJournal(place.StateDir, place.DataDir, arguments, {"TB.CFG", "TEMP.CFG"},
                                   refusal)) {
        case platform::JournalStart::Started:
            return;
        case platform::JournalStart::UnfinishedRun:
            std::cerr << commands.Program << ": " << RunOf(refusal.DataSet, refusal.Run)
                      << " did not complete and changed files; nothing is started.\n"
                      << "  " << OnDataSet(commands.Undo, refusal.DataSet)
                      << "  puts every file back as it was before that run\n"
                      << "  " << OnDataSet(commands.Discard, refusal.DataSet)
                      << "  keeps the files as that run left them\n";
            break;
        case platform::JournalStart::UnfinishedUndo:
            std::cerr << commands.Program << ": the undo of " << RunOf(refusal.DataSet, refusal.Run)
                      << " did not finish; nothing is started.\n"
                      << "  " << OnDataSet(commands.Undo, refusal.DataSet) << "  goes on with it\n"
                      << "  " << OnDataSet(commands.Discard, refusal.DataSet)
                      << "  keeps the files as they are now\n";
            break;
        case platform::JournalStart::Unusable:
            std::cerr << commands.Program << ": "
                      << (refusal.Run != 0 ? RunOf(refusal.DataSet, refusal.Run) + ": " : "")
                      << refusal.Error << "\n";
            break;
    }
    std::exit(RefusedToStartStatus);
}

int UndoLastRun(const UndoCommands& commands, const UndoPlace& place, bool force) {
    platform::UndoReport report;
    platform::UndoResult result =
        platform::UndoLatestRun(place.StateDir, place.DataDir, force, report);
    for (const std::string& path : report.Removed) std::cout << "removed  " << path << "\n";
    for (const std::string& path : report.PutBack) std::cout << "put back " << path << "\n";
    for (const std::string& path : report.ChangedSincePutBack) {
        std::cerr << commands.Program << ": changed since put back: " << path << "\n";
    }
    for (const std::string& what : report.NotRestored) {
        std::cerr << commands.Program << ": not put back: " << what << "\n";
    }
    switch (result) {
        case platform::UndoResult::Done:
            if (report.ChangedSincePutBack.empty()) {
                std::cout << "Every file is as it was before " << RunOf(report.DataSet, report.Run)
                          << ".\n";
            } else {
                std::cout << RunOf(report.DataSet, report.Run)
                          << " is undone; every file is as it was before it but those named as"
                             " changed since put back, which stay as they are.\n";
            }
            if (report.RunsLeft > 0) {
                std::cout << report.RunsLeft << " earlier run(s) can be undone in turn ("
                          << commands.History << " lists them).\n";
            }
            return 0;
        case platform::UndoResult::ChangedSinceRun:
            for (const std::string& path : report.Changed) {
                std::cerr << commands.Program << ": changed since the run: " << path << "\n";
            }
            std::cerr << commands.Program << ": nothing of " << RunOf(report.DataSet, report.Run)
                      << " is undone; " << commands.Undo
                      << " --force undoes the run over these changes\n";
            return 1;
        case platform::UndoResult::ChangedSincePutBack:
            std::cerr << commands.Program << ": the rest of " << RunOf(report.DataSet, report.Run)
                      << " is put back; " << commands.Undo
                      << " --force keeps these files as they are and finishes the undo\n";
            return 1;
        case platform::UndoResult::Failed:
            if (report.Run == 0) break;
            std::cerr << commands.Program << ": the undo of " << RunOf(report.DataSet, report.Run)
                      << " stopped: " << report.Error << "\n"
                      << "  " << commands.Undo << " again goes on from there\n";
            return 1;
        case platform::UndoResult::NothingToUndo:
            break;
    }
    return Refused(commands, result, report, place.DataDir);
}

int DiscardUndo(const UndoCommands& commands, const UndoPlace& place, bool all) {
    platform::UndoReport report;
    platform::UndoResult result = platform::DiscardRuns(place.StateDir, place.DataDir, all, report);
    if (result != platform::UndoResult::Done)
        return Refused(commands, result, report, place.DataDir);
    std::cout << (all ? "Every run of " + report.DataSet + " is"
                      : RunOf(report.DataSet, report.Run) + " is")
              << " dropped from the history; the files stay as they are.\n";
    return 0;
}

int ShowHistory(const UndoCommands& commands, const UndoPlace& place) {
    std::vector<platform::RunSummary> runs;
    platform::UndoReport report;
    platform::UndoResult result =
        platform::ReadHistory(place.StateDir, place.DataDir, runs, report);
    if (result != platform::UndoResult::Done)
        return Refused(commands, result, report, place.DataDir);
    std::cout << "Runs of " << report.DataSet << ", the latest last (" << commands.Undo
              << " undoes it):\n";
    for (const platform::RunSummary& run : runs) {
        std::cout << platform::RunHeading(run) << "\n";
        for (const auto& guard : run.Contents.Guards) std::cout << "    " << guard.Path << "\n";
    }
    return 0;
}

std::string RunOutcomeLine(const UndoCommands& commands) {
    const std::string undo = OnDataSet(commands.Undo, platform::JournalDataSet());
    switch (platform::JournalOutcome()) {
        case platform::RunOutcome::Completed:
            return undo + " puts every file back as it was before this run.";
        case platform::RunOutcome::Stopped:
            return "The run stopped: " + undo + " puts every file back as it was before the run.";
        case platform::RunOutcome::NoChanges:
            break;
    }
    return {};
}

}  // namespace tb
