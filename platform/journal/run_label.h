// How the history names a run: when it started, its parameters, how it
// ended, what it converted and how many files it changed.
#pragma once

#include <string>
#include <vector>

#include "platform/journal/journal_format.h"
#include "platform/journal/journal_undo.h"

namespace tb::platform {

// True when the run changed files and every one of them is named (in any
// letter case) in settingsFiles: it wrote its settings and nothing else.
bool ChangedSettingsOnly(const journal::JournalContents& run,
                         const std::vector<std::string>& settingsFiles);

// True when every path the run was about to change had nothing at it
// before and still has nothing: each change failed before it was made.
bool ChangedNothing(const journal::JournalContents& run);

// The fiscal years whose files the run changed: the directories named by
// a year of four digits right inside the run's data directory.
std::vector<std::string> FiscalYearsChanged(const journal::JournalContents& run);

// "run 2  1989-12-21 15:07  UP  ended by Ctrl-C  fiscal year 1989  4 files":
// its number, start, parameters (where given), how it ended (completed,
// stopped on an error, ended by Ctrl-C, killed, being undone; with
// "settings only" where it changed nothing else), the fiscal years it
// converted and how many files it changed.
std::string RunHeading(const RunSummary& run, const std::vector<std::string>& settingsFiles);

}  // namespace tb::platform
