#include "platform/journal/dos_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_disk_file.h"
#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_host_paths.h"
#include "platform/dos/image_trees.h"
#include "platform/journal/host_file_copy.h"
#include "platform/journal/journal_format.h"

namespace tb::platform {

bool JournalOn = false;

namespace {

using namespace journal;

struct RunJournal {
    std::string Directory;
    int LockFd = -1;
    int Fd = -1;  // the journal file, made at the first change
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

int SyncDirectory(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = fsync(fd) != 0 ? errno : 0;
    close(fd);
    return error;
}

// Makes the journal file and the directory of kept originals, on disk, in
// the place of the journal of the run before.
int OpenJournalFile() {
    int error = RemoveJournalFiles(Journal.Directory);
    if (error != 0) return error;
    const std::string kept = Journal.Directory + "/" + KeptDirectory;
    if (mkdir(kept.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    Journal.KeptFd = open(kept.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Journal.KeptFd < 0) return errno;
    const std::string path = Journal.Directory + "/" + JournalFile;
    Journal.Fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (Journal.Fd < 0) return errno;
    error = WriteAll(Journal.Fd, std::string(Header) + "\n");
    if (error == 0 && fdatasync(Journal.Fd) != 0) error = errno;
    if (error == 0) error = SyncDirectory(Journal.Directory);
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
    int error = CopyHostFile(kept, copy);
    if (error == 0 && rename(copy.c_str(), kept.c_str()) != 0) error = errno;
    if (error == 0 && fsync(Journal.KeptFd) != 0) error = errno;
    if (error == 0) Journal.LinkedInodes.erase(linked);
    return error;
}

// A path whose first change the journal is still to record: the files of
// a disk image's working tree are not, the image being kept whole.
bool Watched(const std::string& path) {
    return JournalOn && !Journal.Guarded.contains(path) && !InImageTree(path);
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
    for (int* fd : {&Journal.LockFd, &Journal.Fd, &Journal.KeptFd}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
}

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
        error = CopyHostFile(path, kept);
    }
    return error == 0 ? Record({path, name, wholeImage}) : error;
}

}  // namespace

JournalStart StartJournal(const std::string& dir, std::string& error) {
    ReleaseJournal();
    JournalOn = false;
    Journal = RunJournal{};
    Journal.Directory = dir;
    int failure = LockJournalDirectory(dir, Journal.LockFd);
    if (failure == EWOULDBLOCK) {
        error = "another run or undo is using " + dir;
        return JournalStart::Unusable;
    }
    JournalContents contents;
    if (failure == 0) failure = ReadJournal(dir, contents);
    if (failure == 0 && contents.End != RunEnd::Completed && !contents.Guards.empty())
        return JournalStart::UnfinishedRun;
    if (failure != 0 && failure != ENOENT) {
        error = failure == EINVAL ? DamagedJournalText(dir)
                                  : "cannot use " + dir + ": " + std::strerror(failure);
        return JournalStart::Unusable;
    }
    for (const LeftEntry& entry : ReadConverted(dir)) Journal.Converted[entry.Path] = entry.Stamp;
    JournalOn = true;
    return JournalStart::Started;
}

RunOutcome JournalOutcome() {
    return Journal.Outcome;
}

// A family of files begins with the first new file it makes (its output
// or its work file): the journal is synced there, with every guard made
// before. Within a family each guard is written to the journal before its
// change, so that a killed run loses none; the sync at the next family's
// start, or at the run's end, puts them on disk.
int JournalBeforeCreate(const std::string& path) {
    if (!Watched(path)) return 0;
    int error = Record({path, {}});
    return error == 0 ? SyncJournal() : error;
}

int JournalBeforeInPlaceChange(const std::string& path, dev_t device, ino_t inode) {
    if (!JournalOn || InImageTree(path)) return 0;
    int error = BreakKeptLink(device, inode);
    if (error != 0 || Journal.Guarded.contains(path)) return error;
    error = EnsureJournalFile();
    if (error != 0) return error;
    const std::string name = NewKeptName();
    error = CopyHostFile(path, KeptPath(name));
    if (error == 0) error = Record({path, name});
    return error == 0 ? SyncJournal() : error;
}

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
    return Record({target, {}});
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
    if (completed) WriteConverted(Journal.Directory, ConvertedAfterRun(left));
    ReleaseJournal();
    Journal.Outcome = completed ? RunOutcome::Completed : RunOutcome::Stopped;
}

}  // namespace tb::platform
