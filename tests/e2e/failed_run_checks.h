// What a run that stopped part-way must leave, checked against the files
// before the run and after a completed one: every file the run changes is
// its old version or its new one, whole (or, where the old one is gone, its
// work file holds the new one), and the stop names the file whose
// operation failed.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/headless_runner.h"

namespace tb::testing {

// Every regular file below a directory, by its path relative to it.
using FileTree = std::map<std::string, std::string>;

inline FileTree ReadTree(const std::string& root) {
    FileTree tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        tree[std::filesystem::relative(entry.path(), root).string()] = {
            std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    return tree;
}

// The work file that holds a file's new version while it is put in place.
inline std::string WorkFileOf(const std::string& path) {
    const std::filesystem::path file(path);
    const std::string name = file.filename().string();
    static const std::map<std::string, std::string> works = {
        {"CONTROL.FIL", "TEMP.CTL"}, {"BILLS.FIL", "BILL.NEW"}, {"SUMMARY.FIL", "TEMP.SUM"},
        {"TB.PH1", "TEMP.PH1"},      {"TB.PH2", "TEMP.PH2"},    {"TB.RMD", "TEMP.RMD"},
        {"TB.CFG", "TEMP.CFG"}};
    const auto found = works.find(name);
    std::string work = found != works.end()             ? found->second
                       : name.rfind("ACCOUNT.", 0) == 0 ? "TEMP.ACC"
                                                        : "";
    return work.empty() ? "" : (file.parent_path() / work).string();
}

// The files whose whole new version may stand beside a kept old one,
// because the conversion writes them from scratch before the old files go.
inline bool IsCreatedFile(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    return name == "ACCOUNTS.FIL" || name == "CATEGORY.FIL" || name == "SUMMARY.TOT";
}

// What is wrong with now, one line each; empty when nothing is. A file of
// before is its old or its new version, or missing with its work file
// holding the new one (the moment between the erase and the rename). The
// files a completed run created (by the first conversions) are free while
// every old file is kept, and have their whole new size once one is
// converted. TB.CFG, which a run creates at start when there is none, may
// also be that first version.
inline std::vector<std::string> LostVersions(const FileTree& before, const FileTree& after,
                                             const FileTree& now, const std::string& firstConfig) {
    std::vector<std::string> faults;
    auto has = [](const FileTree& tree, const std::string& path) { return tree.count(path) != 0; };
    bool sourceGone = false;  // an old file replaced or erased
    for (const auto& [path, old] : before) {
        const bool converted = has(after, path);
        if (has(now, path)) {
            const std::string& bytes = now.at(path);
            if (bytes != old && !(converted && bytes == after.at(path))) {
                faults.push_back(path + " is neither its old nor its new version (" +
                                 std::to_string(bytes.size()) + " bytes)");
            }
            if (converted && bytes != old && bytes == after.at(path)) sourceGone = true;
            continue;
        }
        sourceGone = true;
        if (!converted) continue;  // erased by the conversion, as a completed run does
        const std::string work = WorkFileOf(path);
        if (work.empty() || !has(now, work) || now.at(work) != after.at(path)) {
            faults.push_back(path + " is gone and no work file holds its new version");
        }
    }
    // The two phone files go together: once either has left its old version,
    // both must hold the new one, in place or, complete, in the work file.
    auto newVersionHeld = [&](const std::string& path) {
        const std::string work = WorkFileOf(path);
        return has(after, path) && ((has(now, path) && now.at(path) == after.at(path)) ||
                                    (has(now, work) && now.at(work) == after.at(path)));
    };
    auto oldVersionHeld = [&](const std::string& path) {
        return has(before, path) && has(now, path) && now.at(path) == before.at(path);
    };
    const std::vector<std::string> phones = {"DATA/TB.PH1", "DATA/TB.PH2"};
    const bool phonesBegun = std::any_of(phones.begin(), phones.end(), [&](const std::string& p) {
        return has(before, p) && !oldVersionHeld(p);
    });
    if (phonesBegun && !std::all_of(phones.begin(), phones.end(), newVersionHeld)) {
        faults.push_back("one phone file is converted, the other is not");
    }
    for (const auto& [path, bytes] : now) {
        if (has(before, path)) continue;
        const bool workFile = std::any_of(
            after.begin(), after.end(),
            [&path = path](const auto& entry) { return WorkFileOf(entry.first) == path; });
        if (path.ends_with("TB.CFG")) {
            if (bytes != firstConfig && !(has(after, path) && bytes == after.at(path))) {
                faults.push_back(path + " is neither the first nor the final configuration");
            }
        } else if (IsCreatedFile(path) && has(after, path)) {
            if (sourceGone && bytes.size() != after.at(path).size()) {
                faults.push_back(path + " is cut short while its source is converted");
            }
        } else if (!workFile) {
            faults.push_back(path + " should not be there");
        }
    }
    return faults;
}

inline std::string PaddedLine(const std::string& text) {
    return text.size() >= 80 ? text.substr(0, 80) : text + std::string(80 - text.size(), ' ');
}

// The last file operation of the log that failed: its name and status
// ("file write C:\DATA\TB.PH1 101"); an empty name when none failed.
struct FailedOperation {
    std::string Name;
    int Status = 0;
};

inline FailedOperation LastFailedOperation(const std::vector<std::string>& log) {
    FailedOperation failed;
    for (const std::string& line : log) {
        if (line.rfind("file ", 0) != 0) continue;
        const size_t nameStart = line.find(' ', 5) + 1;
        const size_t statusStart = line.rfind(' ') + 1;
        const int status = std::stoi(line.substr(statusStart));
        if (status == 0) continue;
        failed.Name = line.substr(nameStart, statusStart - 1 - nameStart);
        failed.Status = status;
    }
    return failed;
}

// The text a stop shows for the statuses a failure sweep meets.
inline std::string StatusText(int status) {
    static const std::map<int, std::string> texts = {
        {2, "File not found."},    {3, "Path not found."},     {5, "File Access denied."},
        {100, "Disk read error."}, {101, "Disk write error."}, {103, "File not open."}};
    const auto found = texts.find(status);
    return found != texts.end() ? found->second : "I/O Error #" + std::to_string(status);
}

// What is wrong with a stop through the file-error report: it must name
// the file whose operation failed last, with that operation's reason, and
// end with exit code 1. Empty when the run did not stop so, or all is well.
inline std::string WrongStopReport(const HeadlessResult& result) {
    if (result.Screen.size() != 25 || result.Screen[23].rfind("Error on File: ", 0) != 0) return "";
    const FailedOperation failed = LastFailedOperation(result.Log);
    if (failed.Name.empty()) return "a stop with no failed operation in the log";
    if (result.Screen[23] != PaddedLine("Error on File: " + failed.Name)) {
        return "the stop names another file than " + failed.Name + ": " + result.Screen[23];
    }
    if (result.Screen[24] != PaddedLine(StatusText(failed.Status))) {
        return "the stop gives another reason than status " + std::to_string(failed.Status);
    }
    if (result.ExitCode != 1)
        return "exit code " + std::to_string(result.ExitCode) + " after a stop";
    return "";
}

}  // namespace tb::testing
