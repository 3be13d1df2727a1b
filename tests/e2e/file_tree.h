// The journal of a data set's latest run, and the file trees the journal
// tests compare.
#pragma once

#include <filesystem>
#include <string>

#include "support/file_tree.h"

namespace tb::testing {

// The journal of the latest run of the one data set in the undo
// directory; empty when there is none.
inline std::string LatestRunJournalPath(const std::string& undoDir) {
    std::string latest;
    long number = 0;
    if (!std::filesystem::is_directory(undoDir)) return latest;
    for (const auto& set : std::filesystem::directory_iterator(undoDir)) {
        for (const auto& run : std::filesystem::directory_iterator(set.path())) {
            const std::string name = run.path().filename().string();
            if (!name.starts_with("run-") || std::stol(name.substr(4)) < number) continue;
            number = std::stol(name.substr(4));
            latest = run.path() / "journal";
        }
    }
    return latest;
}

}  // namespace tb::testing
