#include "platform/journal/journal_undo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// The undo's state: the test's hook, and the number of the change under
// way, which each undo starts from 0.
struct UndoState {
    std::function<int(int)> StepHook;
    int StepNumber = 0;
};
UndoState Undo;

int NextStep() {
    ++Undo.StepNumber;
    return Undo.StepHook ? Undo.StepHook(Undo.StepNumber) : 0;
}

std::string Describe(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

// "/a/b" gives "/a", "/a" gives "/" and a bare "a" gives ".", so the result names a directory in
// each case.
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
    // With create false, asking for an undo or the history makes no store where there was none.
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
    // lstat looks at a symlink itself, so the link is removed and not its target. A path already
    // gone counts as success, which a repeated undo needs. rmdir refuses a directory that still
    // holds something, and that error stops the undo.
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
    return error;
}

// The file at path as the record says it was before the run: its size,
// time and mode (a mode left behind by a cut undo is given back).
bool AsRecorded(const Guard& guard) {
    struct stat info;
    if (lstat(guard.Path.c_str(), &info) != 0) return false;
    const FileStamp stamp{true, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
    if (stamp != guard.Original) return false;
    if (S_ISLNK(info.st_mode)) return guard.Mode == 0777;
    if (!S_ISREG(info.st_mode)) return false;
    return (info.st_mode & 07777) == guard.Mode || chmod(guard.Path.c_str(), guard.Mode) == 0;
}

// A dangling symlink exists here, since lstat does not follow it.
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

// Notes in the run's journal, synced, that its undo has begun: on a line
// of its own, after a last line a kill or a power loss cut off.
int MarkUndoing(const std::string& path, bool cutOff) {
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    const std::string line = (cutOff ? "\n" : "") + std::string(UndoingLine);
    int error = NextStep();
    if (error == 0 && write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        error = errno != 0 ? errno : EIO;
    if (error == 0 && fdatasync(fd) != 0) error = errno;
    close(fd);
    return error;
}

// The time before which nothing of the run was written: the second its
// journal records as its start. Modification times, which copies of the
// data keep, are compared with it.
struct timespec RunStart(int64_t started) {
    return {static_cast<time_t>(started), 0};
}

bool Before(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Why the entry at an absent path may not be removed: not of the kinds the
// run makes, another user's, older than the run, or (for a run that ended)
// no record of the run's of what it left there. Empty when it may.
std::string AbsentProblem(const Guard& guard, const JournalContents& contents,
                          const struct timespec& start) {
    struct stat info;
    if (lstat(guard.Path.c_str(), &info) != 0) return {};
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
        return guard.Path + " is no file or directory of the run's";
    if (info.st_uid != geteuid()) return guard.Path + " belongs to another user";
    if (Before(info.st_mtim, start)) return guard.Path + " is older than the run";
    if (contents.End != RunEnd::NotEnded &&
        std::none_of(contents.Left.begin(), contents.Left.end(),
                     [&guard](const LeftEntry& left) { return left.Path == guard.Path; }))
        return "the run recorded nothing it left at " + guard.Path;
    return {};
}

// Why the kept file of guard may not be put back: not a plain file of the
// user's with one link (or the symbolic link the run found, recorded with
// mode 0777), open to others' writing, or not of the recorded size and
// time. Empty when it may, or when there is none.
std::string KeptProblem(const Guard& guard, const std::string& kept) {
    struct stat info;
    if (lstat(kept.c_str(), &info) != 0) return {};
    struct stat original;
    // A keep by a link whose original has not gone yet.
    if (lstat(guard.Path.c_str(), &original) == 0 && original.st_dev == info.st_dev &&
        original.st_ino == info.st_ino)
        return {};
    // A symbolic link the run found is kept as itself (mode 0777 then).
    const bool symbolic = S_ISLNK(info.st_mode) && guard.Mode == 0777;
    if (!S_ISREG(info.st_mode) && !symbolic) return kept + " is no plain file";
    if (info.st_uid != geteuid()) return kept + " belongs to another user";
    if (info.st_nlink != 1) return kept + " has other links";
    if (!symbolic && (info.st_mode & 022) != 0) return kept + " is open to others' writing";
    const FileStamp stamp{true, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
    if (stamp.Size != guard.Original.Size)
        return kept + " holds " + std::to_string(stamp.Size) + " bytes, the run kept " +
               std::to_string(guard.Original.Size);
    if (stamp != guard.Original) return kept + " is not of the time the run kept";
    return {};
}

// Every record checked before the first change; the first problem, its
// line named, or empty.
std::string PlanProblem(const DataSetStore& store, uint32_t run, const JournalContents& contents,
                        const std::string& journalPath, const std::string& text) {
    const struct timespec start = RunStart(contents.Started);
    std::vector<std::string_view> lines;
    for (size_t from = 0, end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
        lines.push_back(std::string_view(text).substr(from, end - from));
    for (const Guard& guard : contents.Guards) {
        const std::string kept =
            RunDirectory(store, run) + "/" + KeptDirectory + "/" + guard.KeptName;
        std::string why = guard.KeptName.empty() ? AbsentProblem(guard, contents, start)
                                                 : KeptProblem(guard, kept);
        if (!why.empty()) {
            const std::string_view line =
                guard.Line - 1 < lines.size() ? lines[guard.Line - 1] : "";
            return LineName(journalPath, guard.Line, line) + ": " + why;
        }
    }
    return {};
}

// Gives one path back its state before the run, noting in report what it
// did and what it could not.
void Restore(const DataSetStore& store, uint32_t run, const JournalContents& contents,
             const Guard& guard, UndoReport& report) {
    auto notRestored = [&report, &guard](const std::string& why) {
        report.NotRestored.push_back(guard.Path + ": " + why);
    };
    if (guard.KeptName.empty()) {
        if (!Exists(guard.Path)) return;
        int error = NextStep();
        if (error == 0) error = RemoveEntry(guard.Path);
        if (error == 0) {
            report.Removed.push_back(guard.Path);
        } else {
            notRestored(std::string("cannot remove it: ") + std::strerror(error));
        }
        return;
    }
    const std::string kept = RunDirectory(store, run) + "/" + KeptDirectory + "/" + guard.KeptName;
    struct stat keptInfo;
    if (lstat(kept.c_str(), &keptInfo) != 0) {
        // Never gone, or given back by an undo cut short.
        if (AsRecorded(guard)) return;
        if (contents.Undoing && Exists(guard.Path)) {
            report.ChangedSincePutBack.push_back(guard.Path);
            return;
        }
        notRestored("its kept original " + kept + " is missing");
        return;
    }
    struct stat pathInfo;
    if (lstat(guard.Path.c_str(), &pathInfo) == 0 && pathInfo.st_ino == keptInfo.st_ino &&
        pathInfo.st_dev == keptInfo.st_dev) {
        // It never left its name, and the run did not write it (that would
        // have made its kept file a copy): what it holds is not the run's.
        AsRecorded(guard);
        return;
    }
    int error = NextStep();
    if (error == 0) error = PutBack(kept, guard);
    if (error != 0) {
        notRestored(std::strerror(error) + std::string(" (its original stays in ") + kept + ")");
    } else if (!AsRecorded(guard)) {
        notRestored("put back, it is not of the size, time or mode the run recorded");
    } else {
        report.PutBack.push_back(guard.Path);
    }
}

UndoResult UndoRun(DataSetStore& store, bool force, UndoReport& report) {
    const uint32_t run = report.Run;
    const std::string path = JournalPath(store, run);
    JournalContents contents;
    std::string text;
    int failure = 0;
    if (ReadWhole(path, text, failure))
        failure = ParseJournal(text, path, StoreRoots(store), contents, report.Error);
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
    if (std::string problem = PlanProblem(store, run, contents, path, text); !problem.empty()) {
        report.Error = problem;
        return UndoResult::Failed;
    }
    const bool cutOff = !text.empty() && text.back() != '\n';
    if (failure == 0 && !contents.Undoing && (failure = MarkUndoing(path, cutOff)) != 0) {
        report.Error = Describe("cannot mark the undo in " + path, failure);
        return UndoResult::Failed;
    }
    std::set<std::string> directories;
    // Latest first: what the run put into a directory it made goes before
    // the directory, and a name the run gave a file goes before the file
    // gets its old name back.
    for (auto guard = contents.Guards.rbegin(); guard != contents.Guards.rend(); ++guard) {
        directories.insert(ParentOf(guard->Path));
        Restore(store, run, contents, *guard, report);
    }
    for (const std::string& directory : directories) SyncDirectory(directory);
    if (!report.NotRestored.empty()) {
        report.Error = std::to_string(report.NotRestored.size()) +
                       (report.NotRestored.size() == 1 ? " file is" : " files are") +
                       " not as before the run; the run and its kept originals stay";
        return UndoResult::Failed;
    }
    if (!report.ChangedSincePutBack.empty() && !force) return UndoResult::ChangedSincePutBack;
    const std::vector<std::string> unnamed = UnnamedKeptFiles(RunDirectory(store, run), text);
    if (!unnamed.empty()) {
        report.Error = "no line of the run's journal names ";
        for (size_t i = 0; i < unnamed.size(); ++i)
            report.Error += (i == 0 ? "" : ", ") + unnamed[i];
        report.Error += "; the run stays until it is moved away";
        return UndoResult::Failed;
    }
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
    Undo = {std::move(Undo.StepHook), 0};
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
    // Relies on DropRun taking the run out of store.Runs. With all, runs 1, 2 and 3 go as 3, 2, 1
    // and report.Run ends as 1; a failure ends the loop with report.Run naming the run that
    // failed.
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
        int failure =
            ReadJournal(JournalPath(store, number), StoreRoots(store), run.Contents, run.Problem);
        if (failure != 0 && run.Problem.empty()) run.Problem = std::strerror(failure);
        // A run that ended recorded what it left of each file it changed:
        // the files it kept ahead and left as found are none of those.
        if (failure == 0 && run.Contents.End != RunEnd::NotEnded) {
            std::erase_if(run.Contents.Guards, [&run](const Guard& guard) {
                return !guard.KeptName.empty() &&
                       std::none_of(
                           run.Contents.Left.begin(), run.Contents.Left.end(),
                           [&guard](const LeftEntry& left) { return left.Path == guard.Path; });
            });
        }
    }
    CloseDataSetStore(store);
    return result;
}

void SetUndoStepHook(std::function<int(int step)> hook) {
    Undo.StepHook = std::move(hook);
}

}  // namespace tb::platform
