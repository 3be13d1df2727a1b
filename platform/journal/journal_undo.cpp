#include "platform/journal/journal_undo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <unordered_set>

#include "platform/journal/host_file_copy.h"
#include "platform/journal/journal_store.h"

namespace tb::platform {

namespace {

using namespace journal;

std::function<int(int)> StepHook;
int StepNumber = 0;

int NextStep() {
    ++StepNumber;
    return StepHook ? StepHook(StepNumber) : 0;
}

std::string Describe(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

std::string ParentOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string JournalPath(const DataSetStore& store, uint32_t run) {
    return RunDirectory(store, run) + "/" + JournalFile;
}

// Opens the data set's store; Done when it holds a run.
UndoResult OpenStore(const std::string& stateDir, const std::string& dataDir, DataSetStore& store,
                     UndoReport& report) {
    StoreOpen opened = OpenDataSetStore(stateDir, dataDir, false, store, report.Error);
    report.DataSet = store.DataSet;
    if (opened == StoreOpen::None || (opened == StoreOpen::Opened && store.Runs.empty()))
        return UndoResult::NothingToUndo;
    if (opened != StoreOpen::Opened) return UndoResult::Failed;
    report.Run = store.Runs.back();
    return UndoResult::Done;
}

// Removes what the run made at path: a file, or a directory it created
// (empty again once what the run put in it is gone).
int RemoveEntry(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return errno == ENOENT ? 0 : errno;
    int result = S_ISDIR(info.st_mode) ? rmdir(path.c_str()) : unlink(path.c_str());
    return result == 0 ? 0 : errno;
}

// Gives path its kept original back, with the original's mode.
int PutBack(const std::string& kept, const Guard& guard) {
    int error = std::rename(kept.c_str(), guard.Path.c_str()) == 0 ? 0 : errno;
    if (error == EXDEV) {
        error = RemoveEntry(guard.Path);
        if (error == 0) error = CopyHostFile(kept, guard.Path, guard.Mode);
        if (error == 0 && unlink(kept.c_str()) != 0) error = errno;
    }
    struct stat info;
    if (error == 0 && lstat(guard.Path.c_str(), &info) == 0 && !S_ISLNK(info.st_mode) &&
        (info.st_mode & 07777) != guard.Mode && chmod(guard.Path.c_str(), guard.Mode) != 0)
        error = errno;
    return error;
}

bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// Drops what the converted files say of the paths the undo gave back.
void ForgetConverted(const DataSetStore& store, const JournalContents& contents) {
    std::unordered_set<std::string> undone;
    for (const Guard& guard : contents.Guards) undone.insert(guard.Path);
    std::vector<LeftEntry> converted = ReadConverted(ConvertedPath(store));
    std::erase_if(converted,
                  [&undone](const LeftEntry& entry) { return undone.contains(entry.Path); });
    WriteConverted(ConvertedPath(store), converted);
}

// Notes in the run's journal, synced, that its undo has begun.
int MarkUndoing(const std::string& path) {
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = NextStep();
    if (error == 0 && write(fd, UndoingLine.data(), UndoingLine.size()) !=
                          static_cast<ssize_t>(UndoingLine.size()))
        error = errno != 0 ? errno : EIO;
    if (error == 0 && fdatasync(fd) != 0) error = errno;
    close(fd);
    return error;
}

// Gives one path back its state before the run; 0 or an errno value,
// with problem set for a missing kept original.
int Restore(const DataSetStore& store, uint32_t run, const Guard& guard, UndoReport& report,
            std::string& problem) {
    if (guard.KeptName.empty()) {
        if (!Exists(guard.Path)) return 0;
        int error = NextStep();
        if (error == 0) error = RemoveEntry(guard.Path);
        if (error == 0) report.Removed.push_back(guard.Path);
        return error;
    }
    const std::string kept = RunDirectory(store, run) + "/" + KeptDirectory + "/" + guard.KeptName;
    if (!Exists(kept)) {
        // An undo cut short gave it back already.
        if (StampOf(guard.Path) == guard.Original) return 0;
        problem = "the kept original of " + guard.Path + " is missing (" + kept + ")";
        return ENOENT;
    }
    int error = NextStep();
    if (error == 0) error = PutBack(kept, guard);
    if (error == 0) report.PutBack.push_back(guard.Path);
    return error;
}

UndoResult UndoRun(DataSetStore& store, bool force, UndoReport& report) {
    const uint32_t run = report.Run;
    const std::string path = JournalPath(store, run);
    JournalContents contents;
    int failure = ReadJournal(path, contents, report.Error);
    if (failure == ENOENT) {
        // Made but cut off before its first record: nothing to put back.
        report.Error.clear();
    } else if (failure != 0) {
        if (report.Error.empty()) report.Error = Describe("cannot read " + path, failure);
        return UndoResult::Failed;
    }
    if (!force && !contents.Undoing) {
        for (const LeftEntry& entry : contents.Left) {
            if (StampOf(entry.Path) != entry.Stamp) report.Changed.push_back(entry.Path);
        }
        if (!report.Changed.empty()) return UndoResult::ChangedSinceRun;
    }
    if (failure == 0 && !contents.Undoing && (failure = MarkUndoing(path)) != 0) {
        report.Error = Describe("cannot mark the undo in " + path, failure);
        return UndoResult::Failed;
    }
    std::set<std::string> directories;
    // Latest first: what the run put into a directory it made goes before
    // the directory, and a name the run gave a file goes before the file
    // gets its old name back.
    for (auto guard = contents.Guards.rbegin(); guard != contents.Guards.rend(); ++guard) {
        directories.insert(ParentOf(guard->Path));
        std::string problem;
        int error = Restore(store, run, *guard, report, problem);
        if (error != 0) {
            report.Error = problem.empty() ? Describe(guard->Path, error) : problem;
            return UndoResult::Failed;
        }
    }
    for (const std::string& directory : directories) SyncDirectory(directory);
    ForgetConverted(store, contents);
    failure = NextStep();
    if (failure == 0) failure = DropRun(store, run, report.Error);
    if (failure != 0) {
        if (report.Error.empty()) report.Error = Describe("cannot drop " + path, failure);
        return UndoResult::Failed;
    }
    return UndoResult::Done;
}

}  // namespace

UndoResult UndoLatestRun(const std::string& stateDir, const std::string& dataDir, bool force,
                         UndoReport& report) {
    report = {};
    StepNumber = 0;
    DataSetStore store;
    UndoResult result = OpenStore(stateDir, dataDir, store, report);
    if (result == UndoResult::Done) result = UndoRun(store, force, report);
    report.RunsLeft = static_cast<uint32_t>(store.Runs.size());
    CloseDataSetStore(store);
    return result;
}

UndoResult DiscardRuns(const std::string& stateDir, const std::string& dataDir, bool all,
                       UndoReport& report) {
    report = {};
    DataSetStore store;
    UndoResult result = OpenStore(stateDir, dataDir, store, report);
    while (result == UndoResult::Done && !store.Runs.empty()) {
        report.Run = store.Runs.back();
        if (DropRun(store, report.Run, report.Error) != 0) result = UndoResult::Failed;
        if (!all) break;
    }
    report.RunsLeft = static_cast<uint32_t>(store.Runs.size());
    CloseDataSetStore(store);
    return result;
}

UndoResult ReadHistory(const std::string& stateDir, const std::string& dataDir,
                       std::vector<RunSummary>& runs, UndoReport& report) {
    report = {};
    runs.clear();
    DataSetStore store;
    UndoResult result = OpenStore(stateDir, dataDir, store, report);
    for (uint32_t number : result == UndoResult::Done ? store.Runs : std::vector<uint32_t>{}) {
        RunSummary& run = runs.emplace_back();
        run.Number = number;
        int failure = ReadJournal(JournalPath(store, number), run.Contents, run.Problem);
        if (failure != 0 && run.Problem.empty()) run.Problem = std::strerror(failure);
    }
    CloseDataSetStore(store);
    return result;
}

void SetUndoStepHook(std::function<int(int step)> hook) {
    StepHook = std::move(hook);
}

}  // namespace tb::platform
