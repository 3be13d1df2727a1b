#include "platform/journal/dos_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_disk_file.h"
#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_host_paths.h"
#include "platform/images/image_trees.h"
#include "platform/journal/host_file_copy.h"
#include "platform/journal/journal_format.h"
#include "platform/journal/journal_store.h"
#include "platform/journal/journal_undo.h"

namespace tb::platform {

bool JournalOn = false;

namespace {

using namespace journal;

struct RunJournal {
    std::string StateDirectory;
    std::vector<std::string> StartUpFiles;  // see StartJournal
    DataSetStore Store;
    JournalContents Opening;  // data set, drive roots, start, parameters
    std::string Directory;    // the run's own directory, made at the first change
    int Fd = -1;              // the journal file, made at the first change
    int KeptFd = -1;
    uint64_t KeptCount = 0;
    std::vector<Guard> Guards;
    std::unordered_set<std::string> Guarded;
    // Originals kept by a hard link, by inode: the run must not change
    // them in place through the name they went on under.
    std::map<std::pair<dev_t, ino_t>, std::string> LinkedInodes;
    bool Unsynced = false;
    bool StopMarked = false;
    bool Finished = false;
    // The run was refused at its data directory: what it changed before
    // (TB.CFG) is put back as it ends, so that the refusal changes nothing.
    bool RefusedAtDataSet = false;
    RunOutcome Outcome = RunOutcome::NoChanges;
    // What completed runs left, by host path.
    std::unordered_map<std::string, FileStamp> Converted;
};

RunJournal Journal;

std::string KeptPath(const std::string& name) {
    return Journal.Directory + "/" + KeptDirectory + "/" + name;
}

int WriteAll(int fd, const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written < 0) return errno;
        done += static_cast<size_t>(written);
    }
    return 0;
}

// Makes the run's directory after the data set's last run, with its
// journal file and the directory of kept originals, on disk.
int OpenJournalFile() {
    uint32_t run = 0;
    int error = MakeRunDirectory(Journal.Store, run);
    if (error != 0) return error;
    Journal.Directory = RunDirectory(Journal.Store, run);
    const std::string kept = Journal.Directory + "/" + KeptDirectory;
    Journal.KeptFd = open(kept.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (Journal.KeptFd < 0) return errno;
    const std::string path = Journal.Directory + "/" + JournalFile;
    Journal.Fd =
        open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (Journal.Fd < 0) return errno;
    error = WriteAll(Journal.Fd, OpeningLines(Journal.Opening));
    if (error == 0 && fdatasync(Journal.Fd) != 0) error = errno;
    if (error == 0) error = SyncDirectory(Journal.Directory);
    if (error == 0) error = SyncDirectory(Journal.Store.Directory);
    return error;
}

// Puts every record made so far on disk, with the kept links.
int SyncJournal() {
    if (!Journal.Unsynced) return 0;
    if (fdatasync(Journal.Fd) != 0 || fsync(Journal.KeptFd) != 0) return errno;
    Journal.Unsynced = false;
    return 0;
}

// The journal of this run, made at its first change.
int EnsureJournalFile() {
    return Journal.Fd >= 0 ? 0 : OpenJournalFile();
}

int Record(const Guard& guard) {
    int error = EnsureJournalFile();
    if (error == 0) error = WriteAll(Journal.Fd, GuardLine(guard));
    if (error != 0) return error;
    Journal.Guards.push_back(guard);
    Journal.Guarded.insert(guard.Path);
    Journal.Unsynced = true;
    return 0;
}

Guard KeptGuard(const std::string& path, const std::string& name, const struct stat& info) {
    return {path,
            name,
            info.st_mode & 07777,
            {true, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec}};
}

std::string NewKeptName() {
    return std::to_string(++Journal.KeptCount);
}

// The original that went on under another name is about to change: the
// journal keeps a copy of it instead of the link.
int BreakKeptLink(dev_t device, ino_t inode) {
    auto linked = Journal.LinkedInodes.find({device, inode});
    if (linked == Journal.LinkedInodes.end()) return 0;
    const std::string kept = KeptPath(linked->second);
    const std::string copy = kept + ".copy";
    int error = CopyHostFile(kept, copy, 0600);
    if (error == 0 && rename(copy.c_str(), kept.c_str()) != 0) error = errno;
    if (error == 0 && fsync(Journal.KeptFd) != 0) error = errno;
    if (error == 0) Journal.LinkedInodes.erase(linked);
    return error;
}

bool LinkImpossible(int error) {
    return error == EXDEV || error == EPERM || error == EMLINK || error == EOPNOTSUPP;
}

// What a completed run leaves for the next: what earlier runs left that is
// still so and that this run did not touch, and what this run left.
std::vector<LeftEntry> ConvertedAfterRun(const std::vector<LeftEntry>& left) {
    std::vector<LeftEntry> converted;
    for (const auto& [path, stamp] : Journal.Converted) {
        if (!Journal.Guarded.contains(path) && StampOf(path) == stamp)
            converted.push_back({path, stamp});
    }
    for (const LeftEntry& entry : left) {
        if (entry.Stamp.Exists) converted.push_back(entry);
    }
    return converted;
}

// Ends the run's hold on the journal directory, so that an undo may follow.
void ReleaseJournal() {
    for (int* fd : {&Journal.Fd, &Journal.KeptFd}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
    CloseDataSetStore(Journal.Store);
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Whether an unfinished run leaves the data set half done: it changed a
// path in the data directory (or one whose directory no longer resolves),
// or a file other than those every run writes at start-up.
bool LeavesDataSetHalfDone(const JournalContents& run, const std::string& dataSet,
                           const std::vector<std::string>& startUpFiles) {
    for (const Guard& guard : run.Guards) {
        const size_t slash = guard.Path.rfind('/');
        const std::string_view name = std::string_view(guard.Path).substr(slash + 1);
        if (std::none_of(startUpFiles.begin(), startUpFiles.end(), [name](const std::string& file) {
                return SameNameIgnoringCase(name, file);
            }))
            return true;
        std::string ignored;
        std::string resolved =
            ResolvedDirectory(guard.Path.substr(0, std::max<size_t>(slash, 1)), ignored);
        if (resolved.empty() || PathWithin(resolved, dataSet)) return true;
    }
    return false;
}

// The drive roots of this run: the paths its journal may name; a drive on
// a disk image names its image, which the run replaces whole.
std::vector<std::string> DriveRoots() {
    std::vector<std::string> roots;
    for (char drive = 'A'; drive <= 'Z'; ++drive) {
        if (const std::string* root = DriveRoot(drive)) roots.push_back(*root);
    }
    for (const std::string& image : ImageFiles()) roots.push_back(image);
    return roots;
}

// A path whose first change the journal is still to record: the files of
// a disk image's working tree are not, the image being kept whole.
bool Watched(const std::string& path) {
    return JournalOn && !Journal.Guarded.contains(path) && !InImageTree(path);
}

}  // namespace

namespace {

// Opens the store of dataDir and looks at its latest run: Started when a
// new run may follow it. The store stays open only then.
JournalStart OpenStoreForRun(const std::string& stateDir, const std::string& dataDir,
                             DataSetStore& store, JournalRefusal& refusal) {
    refusal = {};
    StoreOpen opened = OpenDataSetStore(stateDir, dataDir, true, store, refusal.Error);
    refusal.DataSet = store.DataSet;
    if (opened != StoreOpen::Opened) return JournalStart::Unusable;
    JournalStart result = JournalStart::Started;
    if (!store.Runs.empty()) {
        refusal.Run = store.Runs.back();
        JournalContents latest;
        int failure = ReadJournal(RunDirectory(store, refusal.Run) + "/" + JournalFile, latest,
                                  refusal.Error);
        if (failure != 0 && failure != ENOENT) {
            if (refusal.Error.empty()) refusal.Error = std::strerror(failure);
            result = JournalStart::Unusable;
        } else if (latest.Undoing) {
            result = JournalStart::UnfinishedUndo;
        } else if (latest.End != RunEnd::Completed &&
                   LeavesDataSetHalfDone(latest, store.DataSet, Journal.StartUpFiles)) {
            result = JournalStart::UnfinishedRun;
        }
    }
    if (result != JournalStart::Started) CloseDataSetStore(store);
    return result;
}

void LoadConverted() {
    Journal.Converted.clear();
    for (const LeftEntry& entry : ReadConverted(ConvertedPath(Journal.Store)))
        Journal.Converted[entry.Path] = entry.Stamp;
}

}  // namespace

JournalStart StartJournal(const std::string& stateDir, const std::string& dataDir,
                          const std::string& arguments,
                          const std::vector<std::string>& startUpFiles, JournalRefusal& refusal) {
    ReleaseJournal();
    JournalOn = false;
    Journal = RunJournal{};
    Journal.StateDirectory = stateDir;
    Journal.StartUpFiles = startUpFiles;
    JournalStart started = OpenStoreForRun(stateDir, dataDir, Journal.Store, refusal);
    if (started != JournalStart::Started) return started;
    Journal.Opening.DataSet = Journal.Store.DataSet;
    Journal.Opening.Roots = DriveRoots();
    Journal.Opening.Started = time(nullptr);
    Journal.Opening.Arguments = arguments;
    LoadConverted();
    JournalOn = true;
    return JournalStart::Started;
}

std::string EnterDataSetJournal(std::string_view dataDirectory) {
    if (!JournalOn) return {};
    HostEntry entry;
    std::string ignored;
    if (ResolveHostPath(ParseDosPath(dataDirectory), entry) != 0 ||
        ResolvedDirectory(entry.Path, ignored) == Journal.Store.DataSet)
        return {};
    DataSetStore store;
    JournalRefusal refusal;
    const JournalStart started =
        OpenStoreForRun(Journal.StateDirectory, entry.Path, store, refusal);
    Journal.RefusedAtDataSet = started != JournalStart::Started;
    switch (started) {
        case JournalStart::Started:
            break;
        case JournalStart::UnfinishedRun:
            return "run " + std::to_string(refusal.Run) + " of " + refusal.DataSet +
                   " did not complete: --undo first";
        case JournalStart::UnfinishedUndo:
            return "the undo of run " + std::to_string(refusal.Run) + " of " + refusal.DataSet +
                   " did not finish: --undo first";
        case JournalStart::Unusable:
            return refusal.Error;
    }
    // What the run changed so far (TB.CFG) moves with it into the history
    // of the data set it works on.
    if (Journal.Fd >= 0) {
        const uint32_t run = store.Runs.empty() ? 1 : store.Runs.back() + 1;
        const std::string moved = RunDirectory(store, run);
        int error = std::rename(Journal.Directory.c_str(), moved.c_str()) == 0 ? 0 : errno;
        Journal.Opening.DataSet = store.DataSet;
        if (error == 0)
            error = WriteAll(Journal.Fd, "data-set " + EscapePath(store.DataSet) + "\n");
        if (error == 0 && fdatasync(Journal.Fd) != 0) error = errno;
        if (error == 0) error = SyncDirectory(store.Directory);
        if (error == 0) error = SyncDirectory(Journal.Store.Directory);
        if (error != 0) {
            CloseDataSetStore(store);
            return "cannot move the journal to " + store.Directory + ": " + std::strerror(error);
        }
        Journal.Directory = moved;
        store.Runs.push_back(run);
    }
    Journal.Opening.DataSet = store.DataSet;
    CloseDataSetStore(Journal.Store);
    Journal.Store = std::move(store);
    LoadConverted();
    return {};
}

std::string HostCurrentDirectory() {
    HostEntry entry;
    return ResolveHostPath(ParseDosPath("."), entry) == 0 ? entry.Path : std::string();
}

RunOutcome JournalOutcome() {
    return Journal.Outcome;
}

std::string JournalDataSet() {
    return Journal.Opening.DataSet;
}

// A family of files begins with the first new file it makes (its output
// or its work file): the journal is synced there, with every guard made
// before. Within a family each guard is written to the journal before its
// change, so that a killed run loses none; the sync at the next family's
// start, or at the run's end, puts them on disk.
int JournalBeforeCreate(const std::string& path) {
    if (!Watched(path)) return 0;
    int error = Record({path, {}, 0, {}});
    return error == 0 ? SyncJournal() : error;
}

int JournalBeforeInPlaceChange(const std::string& path, dev_t device, ino_t inode) {
    if (!JournalOn || InImageTree(path)) return 0;
    int error = BreakKeptLink(device, inode);
    if (error != 0 || Journal.Guarded.contains(path)) return error;
    error = EnsureJournalFile();
    if (error != 0) return error;
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return errno;
    const std::string name = NewKeptName();
    error = CopyHostFile(path, KeptPath(name), 0600);
    if (error == 0) error = Record(KeptGuard(path, name, info));
    return error == 0 ? SyncJournal() : error;
}

namespace {

// Keeps the file at path in the journal by a hard link, or by a copy.
int KeepByLink(const std::string& path, bool wholeImage) {
    int error = EnsureJournalFile();
    if (error != 0) return error;
    const std::string name = NewKeptName();
    const std::string kept = KeptPath(name);
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return errno;
    error = link(path.c_str(), kept.c_str()) == 0 ? 0 : errno;
    if (error == 0) {
        Journal.LinkedInodes[{info.st_dev, info.st_ino}] = name;
    } else if (LinkImpossible(error)) {
        error = CopyHostFile(path, kept, 0600);
    }
    if (error != 0) return error;
    Guard guard = KeptGuard(path, name, info);
    guard.WholeImage = wholeImage;
    return Record(guard);
}

}  // namespace

int JournalBeforeRemoval(const std::string& path) {
    return Watched(path) ? KeepByLink(path, false) : 0;
}

int JournalBeforeImageReplace(const std::string& path) {
    if (!JournalOn || Journal.Guarded.contains(path)) return 0;
    int error = KeepByLink(path, true);
    return error == 0 ? SyncJournal() : error;
}

bool RunStopMarked() {
    return Journal.StopMarked;
}

int JournalBeforeRename(const std::string& source, const std::string& target) {
    int error = JournalBeforeRemoval(source);
    if (error != 0 || !Watched(target)) return error;
    // A new name within a family: noted, synced with the next family.
    return Record({target, {}, 0, {}});
}

bool JournalKeepsLink(dev_t device, ino_t inode) {
    return JournalOn && Journal.LinkedInodes.contains({device, inode});
}

void MarkRunStopped() {
    Journal.StopMarked = true;
}

bool LeftByCompletedRun(std::string_view path) {
    if (!JournalOn) return false;
    HostEntry entry;
    if (ResolveHostPath(ParseDosPath(path), entry) != 0 || !entry.Exists) return false;
    auto converted = Journal.Converted.find(entry.Path);
    return converted != Journal.Converted.end() && !Journal.Guarded.contains(entry.Path) &&
           StampOf(entry.Path) == converted->second;
}

void FinishJournal(int code) {
    if (!JournalOn || Journal.Finished) return;
    Journal.Finished = true;
    if (Journal.Guards.empty()) {
        ReleaseJournal();
        return;
    }
    const bool completed = code == 0 && !Journal.StopMarked;
    // What the open files hold reaches the host first, so that the sizes
    // and times are those the run leaves.
    WriteBackOpenFiles();
    std::vector<LeftEntry> left;
    std::string text;
    for (const Guard& guard : Journal.Guards) {
        left.push_back({guard.Path, StampOf(guard.Path)});
        text += LeftLine(left.back());
    }
    text += EndLine(completed ? RunEnd::Completed : RunEnd::Stopped);
    WriteAll(Journal.Fd, text);
    fdatasync(Journal.Fd);
    if (completed) WriteConverted(ConvertedPath(Journal.Store), ConvertedAfterRun(left));
    const std::string dataSet = Journal.Store.DataSet;
    ReleaseJournal();
    Journal.Outcome = completed ? RunOutcome::Completed : RunOutcome::Stopped;
    if (Journal.RefusedAtDataSet) {
        UndoReport report;
        if (UndoLatestRun(Journal.StateDirectory, dataSet, false, report) == UndoResult::Done)
            Journal.Outcome = RunOutcome::NoChanges;
    }
}

}  // namespace tb::platform
