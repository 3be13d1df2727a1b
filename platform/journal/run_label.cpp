/*
 * Turns the journal contents of a run into one line of text, working from the paths in its guards.
 * The heading joins the start time, the arguments, the ending, the fiscal years and the file
 * count, and asks the path tests here for two of those parts. Nothing is kept between calls.
 * ChangedNothing also looks at the disk, so its answer can change after the run.
 */
#include "platform/journal/run_label.h"

#include <algorithm>
#include <ctime>

#include "platform/ascii_case.h"

namespace tb::platform {

namespace {

using journal::JournalContents;
using journal::RunEnd;

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name.
std::string NameOf(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

// Undoing outranks the recorded end: a stopped run being undone reads "being undone".
const char* EndText(const JournalContents& contents) {
    if (contents.Undoing) return "being undone";
    switch (contents.End) {
        case RunEnd::Completed:
            return "completed";
        case RunEnd::Stopped:
            return "stopped on an error";
        case RunEnd::Interrupted:
            return "ended by Ctrl-C";
        case RunEnd::NotEnded:
            break;
    }
    return "killed";
}

}  // namespace

bool ChangedSettingsOnly(const JournalContents& run,
                         const std::vector<std::string>& settingsFiles) {
    // all_of is true of an empty list, so a run without guards is ruled out first. Only names are
    // compared, whatever the directory.
    return !run.Guards.empty() &&
           std::all_of(run.Guards.begin(), run.Guards.end(), [&](const journal::Guard& guard) {
               const std::string name = NameOf(guard.Path);
               return std::any_of(
                   settingsFiles.begin(), settingsFiles.end(),
                   [&](const std::string& file) { return SameIgnoringCase(file, name); });
           });
}

// A run without guards counts as having changed nothing.
bool ChangedNothing(const JournalContents& run) {
    return std::all_of(run.Guards.begin(), run.Guards.end(), [](const journal::Guard& guard) {
        return guard.KeptName.empty() && !journal::StampOf(guard.Path).Exists;
    });
}

std::vector<std::string> FiscalYearsChanged(const JournalContents& run) {
    std::vector<std::string> years;
    const std::string inside = run.DataSet + "/";
    for (const journal::Guard& guard : run.Guards) {
        if (!guard.Path.starts_with(inside)) continue;
        const std::string rest = guard.Path.substr(inside.size());
        const size_t slash = rest.find('/');
        // Both positions must be 4: "1989/A" passes, "19890/A" has its slash at 5, "89ab/A" its
        // first non-digit at 2, and a bare "1989" has no slash.
        if (slash != 4 || rest.find_first_not_of("0123456789") != 4) continue;
        const std::string year = rest.substr(0, 4);
        if (std::find(years.begin(), years.end(), year) == years.end()) years.push_back(year);
    }
    std::sort(years.begin(), years.end());
    return years;
}

std::string RunHeading(const RunSummary& run, const std::vector<std::string>& settingsFiles) {
    std::string text = "run " + std::to_string(run.Number);
    const JournalContents& contents = run.Contents;
    // A run with a problem shows it in place of everything read from its contents.
    if (!run.Problem.empty()) return text + ": " + run.Problem;
    char when[32] = "";
    const time_t started = static_cast<time_t>(contents.Started);
    struct tm local {};
    if (localtime_r(&started, &local) != nullptr)
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &local);
    text += std::string("  ") + when;
    if (!contents.Arguments.empty()) text += "  " + contents.Arguments;
    text += std::string("  ") + EndText(contents);
    if (ChangedSettingsOnly(contents, settingsFiles)) text += ", settings only";
    const std::vector<std::string> years = FiscalYearsChanged(contents);
    if (!years.empty()) {
        text += years.size() == 1 ? "  fiscal year " : "  fiscal years ";
        for (size_t at = 0; at < years.size(); ++at) text += (at == 0 ? "" : ", ") + years[at];
    }
    const size_t files = contents.Guards.size();
    return text + "  " + std::to_string(files) + (files == 1 ? " file" : " files");
}

}  // namespace tb::platform
