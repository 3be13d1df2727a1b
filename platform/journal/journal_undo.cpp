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
#include "platform/journal/journal_format.h"

namespace tb::platform {

namespace {

using namespace journal;

std::string Describe(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

std::string ParentOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Takes the lock of dir and reads its journal; Done when there is one.
UndoResult OpenJournal(const std::string& dir, int& lockFd, JournalContents& contents,
                       std::string& error) {
    int failure = LockJournalDirectory(dir, lockFd);
    if (failure == EWOULDBLOCK) {
        error = "a run or an undo is using " + dir;
        return UndoResult::Failed;
    }
    if (failure == 0) failure = ReadJournal(dir, contents);
    if (failure == ENOENT) return UndoResult::NothingToUndo;
    if (failure != 0) {
        error = failure == EINVAL ? DamagedJournalText(dir)
                                  : Describe("cannot read the journal in " + dir, failure);
        return UndoResult::Failed;
    }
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

// Gives path its kept original back.
int PutBack(const std::string& kept, const std::string& path) {
    if (rename(kept.c_str(), path.c_str()) == 0) return 0;
    if (errno != EXDEV) return errno;
    int error = RemoveEntry(path);
    if (error == 0) error = CopyHostFile(kept, path);
    if (error == 0 && unlink(kept.c_str()) != 0) error = errno;
    return error;
}

bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// Drops what the converted files say of the paths the undo gave back.
void ForgetConverted(const std::string& dir, const JournalContents& contents) {
    std::unordered_set<std::string> undone;
    for (const Guard& guard : contents.Guards) undone.insert(guard.Path);
    std::vector<LeftEntry> converted = ReadConverted(dir);
    std::erase_if(converted,
                  [&undone](const LeftEntry& entry) { return undone.contains(entry.Path); });
    WriteConverted(dir, converted);
}

}  // namespace

UndoResult UndoLastRun(const std::string& dir, bool force, UndoReport& report) {
    report = {};
    int lockFd = -1;
    JournalContents contents;
    UndoResult opened = OpenJournal(dir, lockFd, contents, report.Error);
    if (opened != UndoResult::Done) {
        if (lockFd >= 0) close(lockFd);
        return opened;
    }
    if (!force) {
        for (const LeftEntry& entry : contents.Left) {
            if (StampOf(entry.Path) != entry.Stamp) report.Changed.push_back(entry.Path);
        }
    }
    UndoResult result = report.Changed.empty() ? UndoResult::Done : UndoResult::ChangedSinceRun;
    std::set<std::string> directories;
    // Latest first: what the run put into a directory it made goes before
    // the directory, and a name the run gave a file goes before the file
    // gets its old name back.
    for (auto guard = contents.Guards.rbegin();
         result == UndoResult::Done && guard != contents.Guards.rend(); ++guard) {
        directories.insert(ParentOf(guard->Path));
        int error = 0;
        if (guard->KeptName.empty()) {
            bool existed = Exists(guard->Path);
            error = RemoveEntry(guard->Path);
            if (error == 0 && existed) report.Removed.push_back(guard->Path);
        } else {
            const std::string kept = dir + "/" + KeptDirectory + "/" + guard->KeptName;
            // Missing when an undo that stopped part way put it back already.
            if (!Exists(kept)) continue;
            error = PutBack(kept, guard->Path);
            if (error == 0) report.PutBack.push_back(guard->Path);
        }
        if (error != 0) {
            report.Error = Describe(guard->Path, error);
            result = UndoResult::Failed;
        }
    }
    for (const std::string& directory : directories) {
        int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            fsync(fd);
            close(fd);
        }
    }
    if (result == UndoResult::Done) {
        ForgetConverted(dir, contents);
        int error = RemoveJournalFiles(dir);
        if (error != 0) {
            report.Error = Describe("cannot remove the journal in " + dir, error);
            result = UndoResult::Failed;
        }
    }
    close(lockFd);
    return result;
}

UndoResult DiscardJournal(const std::string& dir, std::string& error) {
    int lockFd = -1;
    JournalContents contents;
    UndoResult opened = OpenJournal(dir, lockFd, contents, error);
    // A damaged journal can be dropped too.
    if (opened == UndoResult::Failed && lockFd >= 0) opened = UndoResult::Done;
    if (opened == UndoResult::Done) {
        int failure = RemoveJournalFiles(dir);
        if (failure != 0) {
            error = Describe("cannot remove the journal in " + dir, failure);
            opened = UndoResult::Failed;
        }
    }
    if (lockFd >= 0) close(lockFd);
    return opened;
}

}  // namespace tb::platform
