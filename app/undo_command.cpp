/*
 * Turns the undo journal's results into messages and exit statuses: each command calls one journal
 * operation, which fills a report, and then words that report for the user. Facts go to standard
 * output and refusals to standard error, mostly followed by a hint holding the command to type
 * next. Before a run, the journal is started or the process ends; after the run, the outcome line
 * is built from the journal's own record of it. The list of settings files is shared by starting
 * the journal, the history headings and the outcome line, so all three must keep using the same
 * one.
 */
#include "app/undo_command.h"

#include <cstdlib>
#include <iostream>
#include <vector>

#include "app/program_commands.h"
#include "platform/journal/dos_journal.h"
#include "platform/journal/journal_store.h"
#include "platform/journal/journal_undo.h"
#include "platform/journal/run_label.h"

namespace tb {

namespace {

// What every run writes at its start, through a work file: the settings in
// the program directory.
const std::vector<std::string> SettingsFiles = {"TB.CFG", "TEMP.CFG"};

// Returned from two places in RunOutcomeLine: when the journal reports no changes, and when its
// record shows that no change took effect.
constexpr const char* NothingChanged = "The run ended; no file was changed.\n";

// Names a run the same way in all messages: run 3 and data set /home/books give "run 3 of
// /home/books".
std::string RunOf(const std::string& dataSet, uint32_t run) {
    return "run " + std::to_string(run) + " of " + dataSet;
}

// What a command on the history of a data set does, then the command,
// named so that it works pasted anywhere.
std::string Hint(const UndoCommands& commands, const std::string& what,
                 const std::vector<std::string>& action, const std::string& dataSet) {
    // The action is a list because it can hold more than one option, such as --undo with --force;
    // the data set is handed over separately.
    return CommandHint(what, commands.Start, action, dataSet, commands.Width);
}

// The end of a command on the history: what failed, or nothing to do
// ("no run to undo for", "no runs recorded for").
int Refused(const UndoCommands& commands, platform::UndoResult result,
            const platform::UndoReport& report, const std::string& dataDir, const char* nothing) {
    // Only this result uses the caller's phrase. The report may have no data set name here, and
    // then the directory asked about is shown. Any other result prints the report's error text
    // instead, so callers must handle first the results that need their own wording.
    if (result == platform::UndoResult::NothingToUndo) {
        std::cerr << commands.Start.Name << ": " << nothing << " "
                  << (report.DataSet.empty() ? dataDir : report.DataSet) << "\n";
    } else {
        std::cerr << commands.Start.Name << ": " << report.Error << "\n";
    }
    return 1;
}

// A run that ended before it reached its data directory is filed under
// the directory it started in: where the data set asked about has no run
// to undo, the unfinished latest run of every other data set is named,
// with the files it changed and how to undo it.
void NameUnfinishedRunsElsewhere(const UndoCommands& commands, const UndoPlace& place,
                                 const std::string& dataSet) {
    for (const std::string& other : platform::journal::StoredDataSets(place.StateDir)) {
        if (other == dataSet) continue;
        // Declared inside the loop, so that nothing read for one data set is carried over to the
        // next.
        std::vector<platform::RunSummary> runs;
        platform::UndoReport report;
        // A data set is passed over when its history cannot be read, when it has no runs, or when
        // its latest run completed. The test for an empty list must stay before back(), which is
        // undefined on an empty vector.
        if (platform::ReadHistory(place.StateDir, other, runs, report) !=
                platform::UndoResult::Done ||
            runs.empty() || runs.back().Contents.End == platform::journal::RunEnd::Completed)
            continue;
        const platform::RunSummary& run = runs.back();
        std::cerr << commands.Start.Name << ": " << RunOf(other, run.Number)
                  << " did not complete; it changed:\n";
        for (const auto& guard : run.Contents.Guards) std::cerr << "    " << guard.Path << "\n";
        std::cerr << Hint(commands, "To put every file back as it was before that run", {"--undo"},
                          other);
    }
}

}  // namespace

void StartRunJournal(const UndoCommands& commands, const UndoPlace& place,
                     const std::vector<std::string>& parameters) {
    std::string arguments;
    // Joins with single spaces and no leading one: "A" and "B" become "A B". No quoting is added.
    for (const std::string& parameter : parameters)
        arguments += (arguments.empty() ? "" : " ") + parameter;
    platform::JournalRefusal refusal;
    // TB.CFG, through its work file, is written at every start: a run cut
    // off with nothing else changed leaves no data set half done.
    switch (
        platform::StartJournal(place.StateDir, place.DataDir, arguments, SettingsFiles, refusal)) {
        case platform::JournalStart::Started:
            return;
        case platform::JournalStart::UnfinishedRun:
            // The hints name the data set from the refusal, not the one in place, so that the
            // pasted command acts on the run that blocks the start. The user can leave this state
            // either way: undo the run or drop it from the history.
            std::cerr << commands.Start.Name << ": " << RunOf(refusal.DataSet, refusal.Run)
                      << " did not complete and changed files; nothing is started.\n"
                      << Hint(commands, "To put every file back as it was before that run",
                              {"--undo"}, refusal.DataSet)
                      << Hint(commands, "To keep the files as that run left them",
                              {"--discard-undo"}, refusal.DataSet);
            break;
        case platform::JournalStart::UnfinishedUndo:
            std::cerr << commands.Start.Name << ": the undo of "
                      << RunOf(refusal.DataSet, refusal.Run)
                      << " did not finish; nothing is started.\n"
                      << Hint(commands, "To go on with it", {"--undo"}, refusal.DataSet)
                      << Hint(commands, "To keep the files as they are now", {"--discard-undo"},
                              refusal.DataSet);
            break;
        case platform::JournalStart::Unusable:
            // Run number 0 means that the error belongs to no particular run, so the prefix naming
            // one is left out.
            std::cerr << commands.Start.Name << ": "
                      << (refusal.Run != 0 ? RunOf(refusal.DataSet, refusal.Run) + ": " : "")
                      << refusal.Error << "\n";
            break;
    }
    // Only a started journal returns to the caller; each refusal breaks out of the switch and ends
    // the process here. Code after the call can therefore rely on the journal being on.
    std::exit(RefusedToStartStatus);
}

int UndoLastRun(const UndoCommands& commands, const UndoPlace& place, bool force) {
    platform::UndoReport report;
    platform::UndoResult result =
        platform::UndoLatestRun(place.StateDir, place.DataDir, force, report);
    // The lists are printed before the result is looked at, so an undo that stopped partway still
    // names the files it had dealt with. Files handled go to standard output, those left alone to
    // standard error.
    for (const std::string& path : report.Removed) std::cout << "removed  " << path << "\n";
    for (const std::string& path : report.PutBack) std::cout << "put back " << path << "\n";
    for (const std::string& path : report.ChangedSincePutBack) {
        std::cerr << commands.Start.Name << ": changed since put back: " << path << "\n";
    }
    for (const std::string& what : report.NotRestored) {
        std::cerr << commands.Start.Name << ": not put back: " << what << "\n";
    }
    switch (result) {
        case platform::UndoResult::Done:
            // The plain claim that every file is restored holds only when this list is empty;
            // otherwise the message excepts the files named above.
            if (report.ChangedSincePutBack.empty()) {
                std::cout << "Every file is as it was before " << RunOf(report.DataSet, report.Run)
                          << ".\n";
            } else {
                std::cout << RunOf(report.DataSet, report.Run)
                          << " is undone; every file is as it was before it but those named as"
                             " changed since put back, which stay as they are.\n";
            }
            // With 2 runs left the hint begins "2 earlier run(s) can be undone in turn"; with none
            // it is left out.
            if (report.RunsLeft > 0) {
                std::cout << Hint(commands,
                                  std::to_string(report.RunsLeft) +
                                      " earlier run(s) can be undone in turn; to list them",
                                  {"--history"}, report.DataSet);
            }
            return 0;
        case platform::UndoResult::ChangedSinceRun:
            // This list is separate from ChangedSincePutBack, which was printed before the switch,
            // and is named only for this result.
            for (const std::string& path : report.Changed) {
                std::cerr << commands.Start.Name << ": changed since the run: " << path << "\n";
            }
            std::cerr << commands.Start.Name << ": nothing of " << RunOf(report.DataSet, report.Run)
                      << " is undone.\n"
                      << Hint(commands, "To undo the run over these changes", {"--undo", "--force"},
                              report.DataSet);
            return 1;
        // The files in question were already named before the switch, so only the state of the
        // undo and the way to finish it are added.
        case platform::UndoResult::ChangedSincePutBack:
            std::cerr << commands.Start.Name << ": the rest of "
                      << RunOf(report.DataSet, report.Run) << " is put back.\n"
                      << Hint(commands, "To keep these files as they are and finish the undo",
                              {"--undo", "--force"}, report.DataSet);
            return 1;
        case platform::UndoResult::Failed:
            // Without a run number there is no undo to go on with, so the hint is skipped and the
            // call after the switch prints the bare error.
            if (report.Run == 0) break;
            std::cerr << commands.Start.Name << ": the undo of "
                      << RunOf(report.DataSet, report.Run) << " stopped: " << report.Error << "\n"
                      << Hint(commands, "To go on from there", {"--undo"}, report.DataSet);
            return 1;
        case platform::UndoResult::NothingToUndo:
            // The returned status is dropped because the other data sets are still to be named;
            // the command ends with 1 all the same.
            Refused(commands, result, report, place.DataDir, "no run to undo for");
            NameUnfinishedRunsElsewhere(commands, place, report.DataSet);
            return 1;
    }
    return Refused(commands, result, report, place.DataDir, "no run to undo for");
}

int DiscardUndo(const UndoCommands& commands, const UndoPlace& place, bool all) {
    platform::UndoReport report;
    platform::UndoResult result = platform::DiscardRuns(place.StateDir, place.DataDir, all, report);
    if (result != platform::UndoResult::Done)
        return Refused(commands, result, report, place.DataDir, "no runs recorded for");
    // The run number is read from the report only when a single run was dropped; with all set, the
    // message names just the data set.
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
        return Refused(commands, result, report, place.DataDir, "no runs recorded for");
    std::cout << "Runs of " << report.DataSet << ", the latest last:\n";
    for (const platform::RunSummary& run : runs) {
        std::cout << platform::RunHeading(run, SettingsFiles) << "\n";
        for (const auto& guard : run.Contents.Guards) std::cout << "    " << guard.Path << "\n";
    }
    // The latest run is the last one listed above, and the one that --undo takes first.
    std::cout << Hint(commands, "To undo the latest", {"--undo"}, report.DataSet);
    return 0;
}

std::string RunOutcomeLine(const UndoCommands& commands, const std::string& stateDir) {
    // The data set comes from the journal and not from the caller, who gives only the state
    // directory.
    const std::string dataSet = platform::JournalDataSet();
    const platform::RunOutcome outcome = platform::JournalOutcome();
    if (outcome == platform::RunOutcome::NoChanges) return NothingChanged;
    // The run as its journal tells it: what it changed, and what is there now.
    std::vector<platform::RunSummary> runs;
    platform::UndoReport report;
    // The finer answers below need a readable history whose last run has no recorded problem. If
    // any of this fails, the outcome alone decides the line in the switch.
    if (platform::ReadHistory(stateDir, dataSet, runs, report) == platform::UndoResult::Done &&
        !runs.empty() && runs.back().Problem.empty()) {
        const platform::journal::JournalContents& run = runs.back().Contents;
        // Every change failed before it was made: the run leaves no entry.
        if (platform::ChangedNothing(run)) {
            // The false drops the latest run only and keeps the earlier ones. The line returned is
            // the same whatever the call reports.
            platform::DiscardRuns(stateDir, dataSet, false, report);
            return NothingChanged;
        }
        // Returns before the switch, so a run that stopped after writing only the settings gets
        // this line and not the one for a stopped run.
        if (platform::ChangedSettingsOnly(run, SettingsFiles)) {
            return "Only TB.CFG was written; no data file changed.\n" +
                   Hint(commands, "To put TB.CFG back as it was before this run", {"--undo"},
                        dataSet);
        }
    }
    switch (outcome) {
        case platform::RunOutcome::Completed:
            return Hint(commands, "To put every file back as it was before this run", {"--undo"},
                        dataSet);
        case platform::RunOutcome::Stopped:
            return Hint(commands,
                        "The run stopped. To put every file back as it was before the run",
                        {"--undo"}, dataSet);
        // Already answered at the top of the function; an outcome that gets past the switch yields
        // an empty string.
        case platform::RunOutcome::NoChanges:
            break;
    }
    return {};
}

}  // namespace tb
