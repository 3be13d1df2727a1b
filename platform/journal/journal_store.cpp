/*
 * Finds, checks and locks the directory that holds one data set's run journals, and makes, lists
 * and drops the runs in it. OpenDataSetStore resolves the data directory to one spelling, hashes
 * that into a directory name, checks what lies there, takes the lock, reads the roots and finishes
 * drops cut short. The other calls work on the DataSetStore it fills, whose Runs and Roots mirror
 * the disk, so it must come before them and CloseDataSetStore after them. What is not of the
 * expected name, kind, owner or mode gets the store refused, since dropping a run deletes files.
 */
#include "platform/journal/journal_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/ascii_case.h"
#include "platform/images/disk_image.h"
#include "platform/images/image_trees.h"
#include "platform/journal/journal_format.h"

namespace tb::platform::journal {

namespace {

// CheckSetDirectory accepts a fixed set of names built from these. A new kind of file in the store
// must be added there too, or the next open refuses the whole store as holding a stranger.
constexpr const char* DataSetFile = "data-set";
constexpr const char* LockFile = "lock";
constexpr const char* ConvertedFile = "converted";
constexpr const char* RootsFile = "roots";
constexpr const char* SetPrefix = "set-";
constexpr const char* RunPrefix = "run-";
constexpr const char* DropPrefix = "drop-";

// The same path gives the same name on each run, so the store is found again without an index. Two
// paths with one hash would share a directory; EnterSetDirectory catches that by comparing the
// path in the data-set file.
std::string HashName(const std::string& path) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char ch : path) hash = (hash ^ ch) * 1099511628211ull;
    // Sixteen hex digits, padded with zeros, and the terminating null. OurSetName counts on
    // exactly that length.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return std::string(SetPrefix) + text;
}

// Each number has one accepted spelling: "run-7" gives 7, while "run-", "run-0", "run-07",
// "run-7x" and a number beyond 32 bits are refused. number may have been written even when the
// result is false, so use it only on true.
bool NumberAfter(const std::string& name, const char* prefix, uint32_t& number) {
    // The minimum keeps substr from throwing on a name shorter than the prefix, as this runs
    // before the prefix is tested.
    std::string_view rest =
        std::string_view(name).substr(std::min(name.size(), std::strlen(prefix)));
    if (!name.starts_with(prefix) || rest.empty() || rest[0] == '0') return false;
    auto [end, problem] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
    return problem == std::errc{} && end == rest.data() + rest.size();
}

bool OurSetName(const std::string& name) {
    if (!name.starts_with(SetPrefix) || name.size() != std::strlen(SetPrefix) + 16) return false;
    return name.find_first_not_of("0123456789abcdef", std::strlen(SetPrefix)) == std::string::npos;
}

// A kept original of a run, or the copy that is about to take its place.
bool OurKeptName(const std::string& name) {
    std::string_view number = name;
    // "12.copy" is judged as "12"; a bare ".copy" leaves nothing and is refused below.
    if (number.ends_with(".copy")) number.remove_suffix(5);
    return !number.empty() && number[0] != '0' &&
           number.find_first_not_of("0123456789") == std::string_view::npos;
}

// A directory that cannot be opened lists as empty, so callers that must tell the two apart check
// it with WhyNotOfJournal first.
std::vector<std::string> Listing(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* listing = opendir(dir.c_str())) {
        while (const dirent* entry = readdir(listing)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(listing);
    }
    // readdir gives no set order; sorting makes the first problem reported the same each time. The
    // order is that of text, so "run-10" comes before "run-2".
    std::sort(names.begin(), names.end());
    return names;
}

// Why path may not be part of the journal: not the user's, open to other
// users, or not of the kind expected (no symbolic link is followed).
std::string WhyNotOfJournal(const std::string& path, bool directory, bool checkMode = true) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return path + ": " + std::strerror(errno);
    if (directory ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode))
        return path + " is no " + (directory ? "directory" : "plain file") + " of the journal";
    if (info.st_uid != geteuid()) return path + " belongs to another user";
    // Any permission bit for group or others is refused: 0750 leaves 050 and fails, 0700 leaves 0
    // and passes. The owner's own bits are not tested.
    if (checkMode && (info.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        return path + " is open to other users (mode " + mode + "; the journal needs " +
               (directory ? "0700" : "0600") + ")";
    }
    return {};
}

std::string StrangerInJournal(const std::string& dir, const std::string& name) {
    return dir + " holds " + name + ", which is not of the undo journal";
}

// A run's directory: its journal and its kept originals, nothing else.
std::string CheckRunDirectory(const std::string& dir) {
    std::string problem = WhyNotOfJournal(dir, true);
    // A directory that failed its own check is not listed: the loop then runs over an empty vector
    // and the problem is returned as it stands.
    for (const std::string& name : problem.empty() ? Listing(dir) : std::vector<std::string>{}) {
        const std::string path = dir + "/" + name;
        if (name == JournalFile) {
            problem = WhyNotOfJournal(path, false);
        } else if (name == KeptDirectory) {
            problem = WhyNotOfJournal(path, true);
            for (const std::string& kept :
                 problem.empty() ? Listing(path) : std::vector<std::string>{}) {
                if (!OurKeptName(kept)) problem = StrangerInJournal(path, kept);
                if (!problem.empty()) break;
            }
        } else {
            problem = StrangerInJournal(dir, name);
        }
        if (!problem.empty()) break;
    }
    return problem;
}

// The data set's directory: checked entry by entry; the runs it holds.
std::string CheckSetDirectory(DataSetStore& store) {
    const std::string& dir = store.Directory;
    std::string problem = WhyNotOfJournal(dir, true);
    for (const std::string& name : problem.empty() ? Listing(dir) : std::vector<std::string>{}) {
        const std::string path = dir + "/" + name;
        uint32_t number = 0;
        // The converted file's name with ".new" is accepted as well, so one left lying there does
        // not get the store refused.
        if (name == DataSetFile || name == LockFile || name == ConvertedFile || name == RootsFile ||
            name == std::string(ConvertedFile) + ".new") {
            problem = WhyNotOfJournal(path, false);
        } else if (NumberAfter(name, RunPrefix, number)) {
            problem = CheckRunDirectory(path);
            store.Runs.push_back(number);
        } else if (NumberAfter(name, DropPrefix, number)) {
            // A run being dropped is checked like any other, since its files are about to be
            // deleted, but it is not counted in Runs.
            problem = CheckRunDirectory(path);
        } else {
            problem = StrangerInJournal(dir, name);
        }
        if (!problem.empty()) return problem;
    }
    // The listing has run-10 before run-2; sorting by number makes Runs.back() the latest run,
    // which the undo and MakeRunDirectory rely on.
    std::sort(store.Runs.begin(), store.Runs.end());
    return problem;
}

// Makes each leading part in turn: "/a/b/c" makes "/a", "/a/b" and "/a/b/c". The search starts at
// 1 to pass over the leading slash, and a part that exists already is no error.
int MakeDirectories(const std::string& dir) {
    for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        std::string part = dir.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
        if (slash == std::string::npos) return 0;
    }
}

// Fails with EEXIST when anything, even a dangling link, has the name. The contents are synced
// here, the new name is not: the caller syncs the directory.
int WriteNewFile(const std::string& path, const std::string& text) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    int error = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : EIO;
    if (error == 0 && fdatasync(fd) != 0) error = errno;
    close(fd);
    return error;
}

// Returns an empty text when the file cannot be read. Both callers expect a line end in what they
// get, so they take that as a file that does not match.
std::string ReadSmallFile(const std::string& path) {
    std::string text;
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[PATH_MAX + 2];
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) text.assign(buffer, static_cast<size_t>(got));
    close(fd);
    return text;
}

// The store's own directory, made with its data-set file when create.
StoreOpen EnterSetDirectory(DataSetStore& store, bool create, std::string& error) {
    const std::string dataSetFile = store.Directory + "/" + DataSetFile;
    struct stat info;
    if (lstat(store.Directory.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            error = store.Directory + ": " + std::strerror(errno);
            return StoreOpen::Refused;
        }
        if (!create) return StoreOpen::None;
        int failure = mkdir(store.Directory.c_str(), 0700);
        // The file is written and synced first, then the directory that names it, then the state
        // directory that names that one; rfind cuts the path back to the latter.
        if (failure == 0) failure = WriteNewFile(dataSetFile, EscapePath(store.DataSet) + "\n");
        if (failure == 0) failure = SyncDirectory(store.Directory);
        if (failure == 0)
            failure = SyncDirectory(store.Directory.substr(0, store.Directory.rfind('/')));
        if (failure != 0) {
            error = "cannot make " + store.Directory + ": " + std::strerror(errno);
            return StoreOpen::Refused;
        }
    }
    // A directory made just now passes through the same checks as one found.
    error = CheckSetDirectory(store);
    if (error.empty() && ReadSmallFile(dataSetFile) != EscapePath(store.DataSet) + "\n")
        error = dataSetFile + " names another data set than " + store.DataSet;
    return error.empty() ? StoreOpen::Opened : StoreOpen::Refused;
}

// The kept files of the run in dir that a drop removes and those it leaves:
// every kept file its journal names, a copy on its way to a kept name, and
// a kept file with another link (a keep whose line a power loss lost: its
// original is still at its name); left is any other, which may be the only
// copy of a file.
void SortKeptFiles(const std::string& dir, std::string_view journalText,
                   std::vector<std::string>& removed, std::vector<std::string>& left) {
    // removed gets bare names, for unlinkat relative to the kept directory; left gets full paths,
    // for messages.
    const std::vector<std::string> named = KeptNamesNamed(journalText);
    const std::string keptDir = dir + "/" + KeptDirectory;
    for (const std::string& name : Listing(keptDir)) {
        if (!OurKeptName(name)) continue;
        struct stat info;
        const bool linked = lstat((keptDir + "/" + name).c_str(), &info) == 0 &&
                            S_ISREG(info.st_mode) && info.st_nlink > 1;
        if (name.ends_with(".copy") || linked ||
            std::find(named.begin(), named.end(), name) != named.end()) {
            removed.push_back(name);
        } else {
            left.push_back(keptDir + "/" + name);
        }
    }
}

// A read error is ignored on purpose of the result: with no text no kept name is accounted for, so
// a plain kept file with a single link is left rather than removed.
std::string JournalText(const std::string& dir) {
    std::string text;
    int ignored = 0;
    ReadWhole(dir + "/" + JournalFile, text, ignored);
    return text;
}

// Removes what a run's directory holds of ours: the kept files its journal
// accounts for, the journal, then the directories. Nothing is followed
// through a link. A kept file it does not account for stays, and with it
// the directory: ENOTEMPTY, with left naming it.
int RemoveRunDirectory(const std::string& dir, std::string* left = nullptr) {
    const std::string keptDir = dir + "/" + KeptDirectory;
    std::vector<std::string> removed;
    std::vector<std::string> unknown;
    // Sorted before anything is deleted: one unaccounted file stops the removal with the run's
    // directory still whole.
    SortKeptFiles(dir, JournalText(dir), removed, unknown);
    if (!unknown.empty()) {
        if (left != nullptr) {
            *left = "no line of the run's journal names ";
            for (size_t i = 0; i < unknown.size(); ++i) *left += (i == 0 ? "" : ", ") + unknown[i];
            *left += ", which stays where it is";
        }
        return ENOTEMPTY;
    }
    int keptFd = open(keptDir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (keptFd >= 0) {
        // Names are resolved from the opened directory, so a link put in its place later is not
        // followed. A failed unlinkat is not reported here; the file it leaves makes the rmdir
        // below fail.
        for (const std::string& name : removed) unlinkat(keptFd, name.c_str(), 0);
        close(keptFd);
        if (rmdir(keptDir.c_str()) != 0 && errno != ENOENT) return errno;
    }
    // The journal goes after the kept files because its lines say which of them may be removed. A
    // drop cut short before this point can read them again when the store is next opened.
    if (unlink((dir + "/" + JournalFile).c_str()) != 0 && errno != ENOENT) return errno;
    return rmdir(dir.c_str()) == 0 || errno == ENOENT ? 0 : errno;
}

// No roots file means no roots yet, not an error.
int ReadRoots(DataSetStore& store) {
    std::string text;
    int error = 0;
    const std::string path = store.Directory + "/" + RootsFile;
    if (!ReadWhole(path, text, error)) return error == ENOENT ? 0 : error;
    // Only text closed by a line end counts, so a last line cut off in writing is passed over.
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
        std::string root;
        if (UnescapeAbsolutePath(std::string_view(text).substr(start, end - start), root))
            store.Roots.push_back(root);
    }
    return 0;
}

}  // namespace

// Syncing a file does not by itself put its name on disk; a file just made, or a directory just
// renamed, needs this on its parent to outlast a power loss.
int SyncDirectory(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = fsync(fd) != 0 ? errno : 0;
    close(fd);
    return error;
}

std::string ResolvedDirectory(const std::string& directory, std::string& error) {
    // A data directory inside a disk image is known by its place there,
    // whether a run's working tree or the user's "disk.img::\\DATA" names it.
    if (ImagePlace place; ParseImagePlace(directory, place)) {
        // realpath allocates the result, hence the free. An image that does not resolve keeps the
        // name it was given.
        char* image = realpath(place.File.c_str(), nullptr);
        std::string text = image != nullptr ? std::string(image) : place.File;
        std::free(image);
        if (place.Partition != 0) text += "@" + std::to_string(place.Partition);
        text += "::";
        // Names are upper-cased so that any spelling leads to the same store: "data" in partition
        // 2 of /d/disk.img gives "/d/disk.img@2::\DATA". Partition 0 adds no "@", and the top
        // directory ends in "::\".
        for (const std::string& name : place.Inside) text += "\\" + tb::UpperAscii(name);
        return place.Inside.empty() ? text + "\\" : text;
    }
    char* resolved = realpath(directory.c_str(), nullptr);
    if (resolved == nullptr) {
        error = "the data directory " + directory + ": " + std::strerror(errno);
        return {};
    }
    std::string path = resolved;
    std::free(resolved);
    // A host path that stands for a place in an image is resolved again in its image form, so both
    // ways of naming it hash alike.
    if (std::string inImage = ImagePlaceOf(path); !inImage.empty())
        return ResolvedDirectory(inImage, error);
    return path;
}

StoreOpen OpenDataSetStore(const std::string& stateDir, const std::string& dataDir, bool create,
                           DataSetStore& store, std::string& error) {
    // Closed before the reset, which would otherwise lose the descriptor while its lock was still
    // held.
    CloseDataSetStore(store);
    store = {};
    store.DataSet = ResolvedDirectory(dataDir, error);
    if (store.DataSet.empty()) return StoreOpen::Refused;
    struct stat info;
    if (lstat(stateDir.c_str(), &info) != 0) {
        if (!create && errno == ENOENT) return StoreOpen::None;
        int failure = create ? MakeDirectories(stateDir) : errno;
        if (failure != 0) {
            error = "cannot make " + stateDir + ": " + std::strerror(failure);
            return StoreOpen::Refused;
        }
    }
    error = WhyNotOfJournal(stateDir, true);
    for (const std::string& name : error.empty() ? Listing(stateDir) : std::vector<std::string>{}) {
        if (!OurSetName(name)) error = StrangerInJournal(stateDir, name);
        if (!error.empty()) break;
    }
    if (!error.empty()) return StoreOpen::Refused;
    // The resolved path is hashed, not dataDir as given, so a relative path or one through a link
    // finds the same store.
    store.Directory = stateDir + "/" + HashName(store.DataSet);
    StoreOpen opened = EnterSetDirectory(store, create, error);
    if (opened != StoreOpen::Opened) return opened;
    const std::string lock = store.Directory + "/" + LockFile;
    // The lock belongs to the open descriptor and ends with it, also when the program is killed;
    // the file itself stays. O_CLOEXEC keeps a program started from here from holding the lock on.
    store.LockFd = open(lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (store.LockFd < 0 || flock(store.LockFd, LOCK_EX | LOCK_NB) != 0) {
        // Noted before CloseDataSetStore, which may change errno.
        const bool busy = errno == EWOULDBLOCK;
        error = busy ? "another run or undo of " + store.DataSet + " is under way"
                     : "cannot lock " + lock + ": " + std::strerror(errno);
        CloseDataSetStore(store);
        return busy ? StoreOpen::Busy : StoreOpen::Refused;
    }
    if (int failure = ReadRoots(store); failure != 0) {
        error = store.Directory + "/" + RootsFile + ": " + std::strerror(failure);
        CloseDataSetStore(store);
        return StoreOpen::Refused;
    }
    // A drop that a kill cut short is finished first.
    for (const std::string& name : Listing(store.Directory)) {
        uint32_t number = 0;
        // Done only under the lock. The result is ignored: a drop that still cannot finish stays
        // for the next open and does not keep the store from opening.
        if (NumberAfter(name, DropPrefix, number)) RemoveRunDirectory(store.Directory + "/" + name);
    }
    return StoreOpen::Opened;
}

// Takes no lock and makes nothing. An entry that fails a check is passed over, so one bad store
// does not hide the others.
std::vector<std::string> StoredDataSets(const std::string& stateDir) {
    std::vector<std::string> dataSets;
    if (!WhyNotOfJournal(stateDir, true).empty()) return dataSets;
    for (const std::string& name : Listing(stateDir)) {
        if (!OurSetName(name)) continue;
        const std::string path = stateDir + "/" + name + "/" + DataSetFile;
        if (!WhyNotOfJournal(path, false).empty()) continue;
        std::string text = ReadSmallFile(path);
        std::string dataSet;
        if (!text.ends_with('\n')) continue;
        text.pop_back();
        if (UnescapeText(text, dataSet) && !dataSet.empty()) dataSets.push_back(dataSet);
    }
    return dataSets;
}

// Closing the descriptor releases the lock. Setting it to -1 makes a second call harmless; Runs
// and the paths stay readable afterwards.
void CloseDataSetStore(DataSetStore& store) {
    if (store.LockFd >= 0) close(store.LockFd);
    store.LockFd = -1;
}

std::string RunDirectory(const DataSetStore& store, uint32_t run) {
    return store.Directory + "/" + RunPrefix + std::to_string(run);
}

std::string ConvertedPath(const DataSetStore& store) {
    return store.Directory + "/" + ConvertedFile;
}

std::vector<std::string> StoreRoots(const DataSetStore& store) {
    std::vector<std::string> roots = store.Roots;
    ImagePlace place;
    // For a place in a disk image the root is the image file, since that is what changes on the
    // host.
    roots.push_back(ParseImagePlace(store.DataSet, place) ? place.File : store.DataSet);
    // Roots are compared as absolute host paths; an image name that stayed relative is no root.
    if (roots.back().empty() || roots.back()[0] != '/') roots.pop_back();
    return roots;
}

int AddStoreRoot(DataSetStore& store, const std::string& directory) {
    if (std::find(store.Roots.begin(), store.Roots.end(), directory) != store.Roots.end()) return 0;
    const std::string path = store.Directory + "/" + RootsFile;
    // Asked before the open, which creates the file. Only a new file needs its directory synced as
    // well.
    const bool made = access(path.c_str(), F_OK) != 0;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    const std::string line = EscapePath(directory) + "\n";
    int error = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) ? 0 : EIO;
    if (error == 0 && fdatasync(fd) != 0) error = errno;
    close(fd);
    if (error == 0 && made) error = SyncDirectory(store.Directory);
    // Remembered only once it is on disk; after a failure, a repeated call tries again instead of
    // finding it listed.
    if (error == 0) store.Roots.push_back(directory);
    return error;
}

// Sorts by the same rule as RemoveRunDirectory, so the undo can learn before dropping a run
// whether the drop would stop.
std::vector<std::string> UnnamedKeptFiles(const std::string& runDirectory,
                                          std::string_view journalText) {
    std::vector<std::string> removed;
    std::vector<std::string> left;
    SortKeptFiles(runDirectory, journalText, removed, left);
    return left;
}

int MakeRunDirectory(DataSetStore& store, uint32_t& run) {
    // One past the highest number, so gaps are not filled: runs 1, 2 and 5 give 6. Once the latest
    // run is dropped its number is used again.
    run = store.Runs.empty() ? 1 : store.Runs.back() + 1;
    const std::string dir = RunDirectory(store, run);
    if (mkdir(dir.c_str(), 0700) != 0) return errno;
    if (mkdir((dir + "/" + KeptDirectory).c_str(), 0700) != 0) return errno;
    store.Runs.push_back(run);
    return 0;
}

int DropRun(DataSetStore& store, uint32_t run, std::string& error) {
    const std::string dir = RunDirectory(store, run);
    const std::string dropped = store.Directory + "/" + DropPrefix + std::to_string(run);
    // The rename takes the run out of the history in one step. From then on it is a drop-N
    // directory, which the next open finishes removing.
    int failure = std::rename(dir.c_str(), dropped.c_str()) == 0 ? 0 : errno;
    // Synced before the first file is deleted; otherwise a power loss could bring back run-N with
    // some of its kept originals gone.
    if (failure == 0) failure = SyncDirectory(store.Directory);
    std::string left;
    if (failure == 0) failure = RemoveRunDirectory(dropped, &left);
    if (failure != 0) {
        // The message naming the files left behind goes before the bare errno text, as it tells
        // what to move away.
        error = "cannot drop " + dir + ": " + (left.empty() ? std::strerror(failure) : left);
        return failure;
    }
    std::erase(store.Runs, run);
    return 0;
}

}  // namespace tb::platform::journal
