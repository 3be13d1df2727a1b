#include "platform/journal/dos_journal.h"

#include <dirent.h>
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
#include "platform/exit_codes.h"
#include "platform/images/image_trees.h"
#include "platform/journal/host_file_copy.h"
#include "platform/journal/journal_format.h"
#include "platform/journal/journal_store.h"

namespace tb::platform {

DosJournalState DosJournal;

namespace {

using namespace journal;

std::string KeptPath(const std::string& name) {
    return DosJournal.Directory + "/" + KeptDirectory + "/" + name;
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
    int error = MakeRunDirectory(DosJournal.Store, run);
    if (error != 0) return error;
    DosJournal.Directory = RunDirectory(DosJournal.Store, run);
    const std::string kept = DosJournal.Directory + "/" + KeptDirectory;
    DosJournal.KeptFd = open(kept.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (DosJournal.KeptFd < 0) return errno;
    const std::string path = DosJournal.Directory + "/" + JournalFile;
    DosJournal.Fd =
        open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (DosJournal.Fd < 0) return errno;
    error = WriteAll(DosJournal.Fd, OpeningLines(DosJournal.Opening));
    if (error == 0 && fdatasync(DosJournal.Fd) != 0) error = errno;
    if (error == 0) error = SyncDirectory(DosJournal.Directory);
    if (error == 0) error = SyncDirectory(DosJournal.Store.Directory);
    return error;
}

// Puts every record made so far on disk, with the kept links.
int SyncJournal() {
    if (!DosJournal.Unsynced) return 0;
    if (fdatasync(DosJournal.Fd) != 0 || fsync(DosJournal.KeptFd) != 0) return errno;
    DosJournal.Unsynced = false;
    return 0;
}

// The journal of this run, made at its first change.
int EnsureJournalFile() {
    return DosJournal.Fd >= 0 ? 0 : OpenJournalFile();
}

std::string ParentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// The directory of path among the run's roots, in the journal and in the
// store, on disk before the record that needs it.
int EnsureRoot(const std::string& path) {
    const std::string directory = ParentOf(path);
    if (WithinARoot(directory, DosJournal.Roots)) return 0;
    int error = AddStoreRoot(DosJournal.Store, directory);
    if (error == 0) error = WriteAll(DosJournal.Fd, RootLine(directory));
    if (error == 0) DosJournal.Roots.push_back(directory);
    return error;
}

// Writes the record of guard to the journal (not yet synced).
int Record(const Guard& guard) {
    int error = EnsureJournalFile();
    if (error == 0) error = EnsureRoot(guard.Path);
    if (error == 0) error = WriteAll(DosJournal.Fd, GuardLine(guard));
    if (error != 0) return error;
    if (!guard.KeptName.empty()) ++DosJournal.KeptCount;
    DosJournal.Guards.push_back(guard);
    DosJournal.Guarded.insert(guard.Path);
    DosJournal.Unsynced = true;
    return 0;
}

// A record whose kept file could not be made guards nothing: the change
// does not go ahead, and a later one records the path anew. Its line stays
// in the journal, where the undo finds the file as it was.
void ForgetLastRecord() {
    DosJournal.Guarded.erase(DosJournal.Guards.back().Path);
    DosJournal.Guards.pop_back();
}

Guard KeptGuard(const std::string& path, const std::string& name, const struct stat& info) {
    return {path,
            name,
            info.st_mode & 0777,
            {true, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec}};
}

// The name the next kept file gets: the kept lines count 1, 2, 3 ...
std::string NextKeptName() {
    return std::to_string(DosJournal.KeptCount + 1);
}

// Copies the file at path to kept/name, its line on disk first: a copy
// that a power loss cuts short is then one its journal names, of a file
// that has not changed yet.
int CopyKept(const std::string& path, const std::string& name) {
    int error = SyncJournal();
    return error == 0 ? CopyHostFile(path, KeptPath(name), 0600) : error;
}

// The original that went on under another name is about to change: the
// journal keeps a copy of it instead of the link.
int BreakKeptLink(dev_t device, ino_t inode) {
    auto linked = DosJournal.LinkedInodes.find({device, inode});
    if (linked == DosJournal.LinkedInodes.end()) return 0;
    const std::string kept = KeptPath(linked->second);
    const std::string copy = kept + ".copy";
    int error = CopyHostFile(kept, copy, 0600);
    if (error == 0 && rename(copy.c_str(), kept.c_str()) != 0) error = errno;
    if (error == 0 && fsync(DosJournal.KeptFd) != 0) error = errno;
    if (error == 0) DosJournal.LinkedInodes.erase(linked);
    return error;
}

bool LinkImpossible(int error) {
    return error == EXDEV || error == EPERM || error == EMLINK || error == EOPNOTSUPP;
}

// What a completed run leaves for the next: what earlier runs left that is
// still so and that this run did not touch, and what this run left.
std::vector<LeftEntry> ConvertedAfterRun(const std::vector<LeftEntry>& left) {
    std::vector<LeftEntry> converted;
    for (const auto& [path, stamp] : DosJournal.Converted) {
        if (!DosJournal.Guarded.contains(path) && StampOf(path) == stamp)
            converted.push_back({path, stamp});
    }
    for (const LeftEntry& entry : left) {
        if (entry.Stamp.Exists) converted.push_back(entry);
    }
    return converted;
}

// Ends the run's hold on the journal directory, so that an undo may follow.
void ReleaseJournal() {
    for (int* fd : {&DosJournal.Fd, &DosJournal.KeptFd}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
    CloseDataSetStore(DosJournal.Store);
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

// A path whose first change the journal is still to record: the files of
// a disk image's working tree are not, the image being kept whole.
bool Watched(const std::string& path) {
    return DosJournal.On && !DosJournal.Guarded.contains(path) && !InImageTree(path);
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
        int failure = ReadJournal(RunDirectory(store, refusal.Run) + "/" + JournalFile,
                                  StoreRoots(store), latest, refusal.Error);
        if (failure != 0 && failure != ENOENT) {
            if (refusal.Error.empty()) refusal.Error = std::strerror(failure);
            result = JournalStart::Unusable;
        } else if (latest.Undoing) {
            result = JournalStart::UnfinishedUndo;
        } else if (latest.End != RunEnd::Completed &&
                   LeavesDataSetHalfDone(latest, store.DataSet, DosJournal.StartUpFiles)) {
            result = JournalStart::UnfinishedRun;
        }
    }
    if (result != JournalStart::Started) CloseDataSetStore(store);
    return result;
}

void LoadConverted() {
    DosJournal.Converted.clear();
    for (const LeftEntry& entry : ReadConverted(ConvertedPath(DosJournal.Store)))
        DosJournal.Converted[entry.Path] = entry.Stamp;
}

}  // namespace

JournalStart StartJournal(const std::string& stateDir, const std::string& dataDir,
                          const std::string& arguments,
                          const std::vector<std::string>& startUpFiles, JournalRefusal& refusal) {
    ReleaseJournal();
    // The start-up assigns the whole state: nothing of an earlier run stays.
    DosJournal = {};
    DosJournal.StateDirectory = stateDir;
    DosJournal.StartUpFiles = startUpFiles;
    JournalStart started = OpenStoreForRun(stateDir, dataDir, DosJournal.Store, refusal);
    if (started != JournalStart::Started) return started;
    DosJournal.Opening.DataSet = DosJournal.Store.DataSet;
    DosJournal.Opening.Started = time(nullptr);
    DosJournal.Opening.Arguments = arguments;
    LoadConverted();
    DosJournal.On = true;
    return JournalStart::Started;
}

std::string EnterDataSetJournal(std::string_view dataDirectory) {
    if (!DosJournal.On) return {};
    HostEntry entry;
    std::string ignored;
    if (ResolveHostPath(ParseDosPath(dataDirectory), entry) != 0 ||
        ResolvedDirectory(entry.Path, ignored) == DosJournal.Store.DataSet)
        return {};
    DataSetStore store;
    JournalRefusal refusal;
    switch (OpenStoreForRun(DosJournal.StateDirectory, entry.Path, store, refusal)) {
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
    // of the data set it works on, its roots first.
    if (DosJournal.Fd >= 0) {
        const uint32_t run = store.Runs.empty() ? 1 : store.Runs.back() + 1;
        const std::string moved = RunDirectory(store, run);
        int error = 0;
        for (const std::string& root : DosJournal.Roots) {
            if (error == 0) error = AddStoreRoot(store, root);
        }
        if (error == 0 && std::rename(DosJournal.Directory.c_str(), moved.c_str()) != 0)
            error = errno;
        DosJournal.Opening.DataSet = store.DataSet;
        if (error == 0)
            error = WriteAll(DosJournal.Fd, "data-set " + EscapePath(store.DataSet) + "\n");
        if (error == 0 && fdatasync(DosJournal.Fd) != 0) error = errno;
        if (error == 0) error = SyncDirectory(store.Directory);
        if (error == 0) error = SyncDirectory(DosJournal.Store.Directory);
        if (error != 0) {
            CloseDataSetStore(store);
            return "cannot move the journal to " + store.Directory + ": " + std::strerror(error);
        }
        DosJournal.Directory = moved;
        store.Runs.push_back(run);
    }
    DosJournal.Opening.DataSet = store.DataSet;
    CloseDataSetStore(DosJournal.Store);
    DosJournal.Store = std::move(store);
    LoadConverted();
    return {};
}

std::string HostCurrentDirectory() {
    HostEntry entry;
    return ResolveHostPath(ParseDosPath("."), entry) == 0 ? entry.Path : std::string();
}

RunOutcome JournalOutcome() {
    return DosJournal.Outcome;
}

std::string JournalDataSet() {
    return DosJournal.Opening.DataSet;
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
    if (!DosJournal.On || InImageTree(path)) return 0;
    int error = BreakKeptLink(device, inode);
    if (error != 0 || DosJournal.Guarded.contains(path)) return error;
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return errno;
    const std::string name = NextKeptName();
    error = Record(KeptGuard(path, name, info));
    if (error != 0) return error;
    error = CopyKept(path, name);
    if (error != 0) ForgetLastRecord();
    return error == 0 ? SyncJournal() : error;
}

namespace {

// Keeps the file at path in the journal by a hard link, or by a copy: its
// line first, then the kept file (not yet synced). A file others may write
// is copied, so that no kept file is open to them.
int KeepByLink(const std::string& path, bool wholeImage) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return errno;
    const std::string name = NextKeptName();
    Guard guard = KeptGuard(path, name, info);
    guard.WholeImage = wholeImage;
    int error = Record(guard);
    if (error != 0) return error;
    const std::string kept = KeptPath(name);
    // A plain file open to others' writing, or with other links, is copied:
    // no kept file is open to others or one with a file elsewhere. A
    // symbolic link is kept itself.
    const bool copied = S_ISREG(info.st_mode) && ((info.st_mode & 022) != 0 || info.st_nlink > 1);
    error = copied ? EPERM : link(path.c_str(), kept.c_str()) == 0 ? 0 : errno;
    if (error == 0) {
        DosJournal.LinkedInodes[{info.st_dev, info.st_ino}] = name;
    } else if (LinkImpossible(error)) {
        error = CopyKept(path, name);
    }
    if (error != 0) ForgetLastRecord();
    return error;
}

}  // namespace

namespace {

constexpr size_t MostKeptAhead = 1024;

// Keeps, ahead of their changes, the other files of the directory of path
// that a link keeps (plain files closed to others' writing): a run that
// replaces one file of a directory replaces its neighbours next, and each
// then goes without a sync of its own. A file kept so that the run leaves
// as it was is the same file as its kept link; the undo leaves it alone.
void KeepNeighboursAhead(const std::string& path) {
    const std::string directory = ParentOf(path);
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) return;
    size_t kept = 0;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        const std::string neighbour = directory + "/" + name;
        struct stat info;
        if (name == "." || name == ".." || !Watched(neighbour) ||
            lstat(neighbour.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
            (info.st_mode & 022) != 0 || info.st_nlink != 1)
            continue;
        const std::string keptName = NextKeptName();
        if (Record(KeptGuard(neighbour, keptName, info)) != 0) break;
        if (link(neighbour.c_str(), KeptPath(keptName).c_str()) != 0) {
            ForgetLastRecord();
            continue;
        }
        DosJournal.LinkedInodes[{info.st_dev, info.st_ino}] = keptName;
        if (++kept == MostKeptAhead) break;
    }
    closedir(listing);
}

// Whether the run left the file of guard as it found it: still the file
// its kept link is.
bool LeftAsFound(const Guard& guard) {
    struct stat info;
    if (guard.KeptName.empty() || lstat(guard.Path.c_str(), &info) != 0) return false;
    auto linked = DosJournal.LinkedInodes.find({info.st_dev, info.st_ino});
    return linked != DosJournal.LinkedInodes.end() && linked->second == guard.KeptName;
}

}  // namespace

// No original goes before its line and its kept file are on disk: the
// journal and kept/ are synced here, with every record made since the last
// sync (the neighbours kept ahead among them), before the removal.
int JournalBeforeRemoval(const std::string& path) {
    if (!Watched(path)) return 0;
    int error = KeepByLink(path, false);
    if (error == 0) KeepNeighboursAhead(path);
    return error == 0 ? SyncJournal() : error;
}

int JournalBeforeImageReplace(const std::string& path) {
    if (!DosJournal.On || DosJournal.Guarded.contains(path)) return 0;
    int error = KeepByLink(path, true);
    return error == 0 ? SyncJournal() : error;
}

bool RunStopMarked() {
    return DosJournal.StopMarked;
}

// The source's keep and the target's absence go to disk in one sync.
int JournalBeforeRename(const std::string& source, const std::string& target) {
    int error = Watched(source) ? KeepByLink(source, false) : 0;
    if (error == 0 && Watched(target)) error = Record({target, {}, 0, {}});
    return error == 0 ? SyncJournal() : error;
}

bool JournalKeepsLink(dev_t device, ino_t inode) {
    return DosJournal.On && DosJournal.LinkedInodes.contains({device, inode});
}

void MarkRunStopped() {
    DosJournal.StopMarked = true;
}

bool LeftByCompletedRun(std::string_view path) {
    if (!DosJournal.On) return false;
    HostEntry entry;
    if (ResolveHostPath(ParseDosPath(path), entry) != 0 || !entry.Exists) return false;
    auto converted = DosJournal.Converted.find(entry.Path);
    return converted != DosJournal.Converted.end() && !DosJournal.Guarded.contains(entry.Path) &&
           StampOf(entry.Path) == converted->second;
}

void FinishJournal(int code) {
    if (!DosJournal.On || DosJournal.Finished) return;
    DosJournal.Finished = true;
    if (DosJournal.Guards.empty()) {
        ReleaseJournal();
        return;
    }
    const bool completed = code == 0 && !DosJournal.StopMarked;
    // What the open files hold reaches the host first, so that the sizes
    // and times are those the run leaves.
    WriteBackOpenFiles();
    std::vector<LeftEntry> left;
    std::string text;
    // A file kept ahead and left as found has no record of what the run
    // left: the run did not change it, and a later change of the user's
    // does not stop the undo.
    for (const Guard& guard : DosJournal.Guards) {
        if (LeftAsFound(guard)) continue;
        left.push_back({guard.Path, StampOf(guard.Path)});
        text += LeftLine(left.back());
    }
    text += EndLine(completed                     ? RunEnd::Completed
                    : code == InterruptedExitCode ? RunEnd::Interrupted
                                                  : RunEnd::Stopped);
    WriteAll(DosJournal.Fd, text);
    fdatasync(DosJournal.Fd);
    if (completed) WriteConverted(ConvertedPath(DosJournal.Store), ConvertedAfterRun(left));
    ReleaseJournal();
    DosJournal.Outcome = completed ? RunOutcome::Completed : RunOutcome::Stopped;
}

}  // namespace tb::platform
