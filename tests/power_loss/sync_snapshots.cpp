// Put in front of the C library with LD_PRELOAD by the power-loss test: it
// copies each tree named in TB_SNAPSHOT_TREES (host paths separated by ':')
// to TB_SNAPSHOT_DIR/N/I at every event N of the program, I being the
// tree's place in the list from 0; a tree that does not exist yet is left
// out. An event is an fsync or fdatasync, once it has returned, or a change
// of a directory (a file made, renamed, linked or removed, a directory made
// or removed). Each copy is what a power loss right then leaves on a file
// system that keeps every directory change and loses the data written
// since each file's own last sync: a file written since keeps the bytes it
// had at that sync (none, when it was made since), its times as they are.
// A copy breaks hard links: TB_SNAPSHOT_DIR/N/links lists, a pair a line,
// the files of the second tree that are links of a file of the first, each
// by its path in its tree. TB_SNAPSHOT_DIR/N/event says "sync" or
// "change", then the last event at
// which a file or directory of the journal's tree (the tree at place 1)
// was synced (0 before any): a state of a journal on a file system of its
// own, which keeps nothing done after that sync. A copy that fails ends
// the program with exit 99, so that no state goes missing unseen. The same
// layer checks, where asked, that a file is synced before it is renamed
// (CheckSyncedBeforeRename).
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/tree_copy.h"

namespace {

namespace fs = std::filesystem;

int Events = 0;
int LastJournalSync = 0;
// The bytes each file written since its last sync had at that sync.
std::map<std::pair<dev_t, ino_t>, std::string>* SyncedBytes = nullptr;
// Set while the layer works: its own calls pass straight through.
thread_local bool InLayer = false;

template <typename Call>
Call Next(const char* name) {
    return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

std::map<std::pair<dev_t, ino_t>, std::string>& Synced() {
    if (SyncedBytes == nullptr) SyncedBytes = new std::map<std::pair<dev_t, ino_t>, std::string>;
    return *SyncedBytes;
}

bool Active() {
    return !InLayer && std::getenv("TB_SNAPSHOT_TREES") != nullptr &&
           std::getenv("TB_SNAPSHOT_DIR") != nullptr;
}

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Before the file open at fd is written or cut: its bytes now are those of
// its last sync, unless it was written since.
void BeforeWrite(int fd) {
    if (!Active()) return;
    InLayer = true;
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        !Synced().contains({info.st_dev, info.st_ino}))
        Synced()[{info.st_dev, info.st_ino}] = Bytes("/proc/self/fd/" + std::to_string(fd));
    InLayer = false;
}

void BeforeWritePath(const char* path) {
    if (!Active()) return;
    InLayer = true;
    struct stat info;
    if (lstat(path, &info) == 0 && S_ISREG(info.st_mode) &&
        !Synced().contains({info.st_dev, info.st_ino}))
        Synced()[{info.st_dev, info.st_ino}] = Bytes(path);
    InLayer = false;
}

std::vector<std::string> Trees() {
    std::vector<std::string> trees;
    const std::string list = std::getenv("TB_SNAPSHOT_TREES");
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        trees.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return trees;
}

// The copy of tree at to, each file written since its last sync with the
// bytes of that sync.
bool CopyAsSynced(const fs::path& tree, const fs::path& to) {
    if (!tb::testing::CopyTree(tree, to)) return false;
    std::error_code error;
    for (auto entry = fs::recursive_directory_iterator(tree, error);
         !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
        struct stat info;
        if (lstat(entry->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        auto synced = Synced().find({info.st_dev, info.st_ino});
        if (synced == Synced().end()) continue;
        const fs::path copy = to / fs::relative(entry->path(), tree);
        std::ofstream(copy, std::ios::binary | std::ios::trunc) << synced->second;
        const struct timespec times[2] = {info.st_atim, info.st_mtim};
        if (utimensat(AT_FDCWD, copy.c_str(), times, 0) != 0) return false;
    }
    return !error;
}

// The files of tree with other links, by inode.
std::map<std::pair<dev_t, ino_t>, fs::path> LinkedFiles(const fs::path& tree) {
    std::map<std::pair<dev_t, ino_t>, fs::path> linked;
    std::error_code error;
    for (auto entry = fs::recursive_directory_iterator(tree, error);
         !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
        struct stat info;
        if (lstat(entry->path().c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink > 1)
            linked[{info.st_dev, info.st_ino}] = fs::relative(entry->path(), tree);
    }
    return linked;
}

void WriteLinks(const fs::path& first, const fs::path& second, const fs::path& to) {
    std::ofstream out(to);
    if (!fs::exists(first) || !fs::exists(second)) return;
    const auto inFirst = LinkedFiles(first);
    for (const auto& [inode, path] : LinkedFiles(second)) {
        auto found = inFirst.find(inode);
        if (found != inFirst.end()) out << path.string() << "\n" << found->second.string() << "\n";
    }
}

void Snapshot(const char* kind) {
    InLayer = true;
    const fs::path state = fs::path(std::getenv("TB_SNAPSHOT_DIR")) / std::to_string(++Events);
    fs::create_directories(state);
    const std::vector<std::string> trees = Trees();
    for (size_t index = 0; index < trees.size(); ++index) {
        if (!fs::exists(trees[index])) continue;
        if (!CopyAsSynced(trees[index], state / std::to_string(index))) {
            std::fprintf(stderr, "snapshot %d: cannot copy %s\n", Events, trees[index].c_str());
            _exit(99);
        }
    }
    std::ofstream(state / "event") << kind << " " << LastJournalSync << "\n";
    if (trees.size() > 1) WriteLinks(trees[0], trees[1], state / "links");
    InLayer = false;
}

// After a sync of fd: its file holds what it holds now.
void AfterSync(int fd) {
    if (!Active()) return;
    InLayer = true;
    struct stat info;
    if (fstat(fd, &info) == 0) Synced().erase({info.st_dev, info.st_ino});
    char target[4096];
    const ssize_t length =
        readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
    const std::vector<std::string> trees = Trees();
    if (length > 0 && trees.size() > 1 &&
        std::string_view(target, static_cast<size_t>(length)).starts_with(trees[1]))
        LastJournalSync = Events + 1;
    InLayer = false;
    Snapshot("sync");
}

// With TB_SYNCED_BEFORE_RENAME set, a file renamed from a name ending in
// that text must have been synced as it is (its size and last change as at
// a sync of it, which also catches a write by a child process such as
// mtools); one that was not ends the program with exit 98 and a line on
// standard error.
struct SyncedFile {
    dev_t Device;
    ino_t Inode;
    off_t Size;
    timespec Changed;
};
std::vector<SyncedFile> SyncedFiles;

void NoteSynced(int fd, int result) {
    struct stat info {};
    if (result != 0 || std::getenv("TB_SYNCED_BEFORE_RENAME") == nullptr || fstat(fd, &info) != 0)
        return;
    SyncedFiles.push_back({info.st_dev, info.st_ino, info.st_size, info.st_mtim});
}

void CheckSyncedBeforeRename(const char* from) {
    const char* suffix = std::getenv("TB_SYNCED_BEFORE_RENAME");
    if (suffix == nullptr || !std::string_view(from).ends_with(suffix)) return;
    struct stat info {};
    if (lstat(from, &info) != 0) return;
    for (const SyncedFile& file : SyncedFiles) {
        if (file.Device == info.st_dev && file.Inode == info.st_ino && file.Size == info.st_size &&
            file.Changed.tv_sec == info.st_mtim.tv_sec &&
            file.Changed.tv_nsec == info.st_mtim.tv_nsec)
            return;
    }
    std::fprintf(stderr, "sync snapshots: %s renamed without a sync of it as it is\n", from);
    _exit(98);
}

void AfterChange(int result) {
    if (result == 0 && Active()) Snapshot("change");
}

}  // namespace

extern "C" {

int fsync(int fd) {
    static const auto real = Next<int (*)(int)>("fsync");
    const int result = real(fd);
    NoteSynced(fd, result);
    AfterSync(fd);
    return result;
}

int fdatasync(int fd) {
    static const auto real = Next<int (*)(int)>("fdatasync");
    const int result = real(fd);
    NoteSynced(fd, result);
    AfterSync(fd);
    return result;
}

ssize_t write(int fd, const void* data, size_t size) {
    static const auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
    BeforeWrite(fd);
    return real(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    static const auto real = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    BeforeWrite(fd);
    return real(fd, data, size, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off_t offset) {
    static const auto real = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
    BeforeWrite(fd);
    return real(fd, data, size, offset);
}

int ftruncate(int fd, off_t length) {
    static const auto real = Next<int (*)(int, off_t)>("ftruncate");
    BeforeWrite(fd);
    return real(fd, length);
}

ssize_t copy_file_range(int in, off_t* inOffset, int out, off_t* outOffset, size_t size,
                        unsigned flags) {
    static const auto real =
        Next<ssize_t (*)(int, off_t*, int, off_t*, size_t, unsigned)>("copy_file_range");
    BeforeWrite(out);
    return real(in, inOffset, out, outOffset, size, flags);
}

using OpenCall = int (*)(const char*, int, ...);

// A file made by open is a directory change; one cut by O_TRUNC a write.
static int OpenThrough(OpenCall real, const char* path, int flags, mode_t mode) {
    struct stat info;
    const bool existed = lstat(path, &info) == 0;
    if ((flags & O_TRUNC) != 0 && existed) BeforeWritePath(path);
    const int result = real(path, flags, mode);
    if (result >= 0 && (flags & O_CREAT) != 0 && !existed) AfterChange(0);
    return result;
}

int open(const char* path, int flags, ...) {
    static const auto real = Next<OpenCall>("open");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = (flags & O_CREAT) != 0 ? va_arg(arguments, mode_t) : 0;
    va_end(arguments);
    return OpenThrough(real, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    static const auto real = Next<OpenCall>("open64");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = (flags & O_CREAT) != 0 ? va_arg(arguments, mode_t) : 0;
    va_end(arguments);
    return OpenThrough(real, path, flags, mode);
}

int rename(const char* from, const char* to) {
    static const auto real = Next<int (*)(const char*, const char*)>("rename");
    CheckSyncedBeforeRename(from);
    const int result = real(from, to);
    AfterChange(result);
    return result;
}

int unlink(const char* path) {
    static const auto real = Next<int (*)(const char*)>("unlink");
    const int result = real(path);
    AfterChange(result);
    return result;
}

int unlinkat(int dirfd, const char* path, int flags) {
    static const auto real = Next<int (*)(int, const char*, int)>("unlinkat");
    const int result = real(dirfd, path, flags);
    AfterChange(result);
    return result;
}

int link(const char* from, const char* to) {
    static const auto real = Next<int (*)(const char*, const char*)>("link");
    const int result = real(from, to);
    AfterChange(result);
    return result;
}

int mkdir(const char* path, mode_t mode) {
    static const auto real = Next<int (*)(const char*, mode_t)>("mkdir");
    const int result = real(path, mode);
    AfterChange(result);
    return result;
}

int rmdir(const char* path) {
    static const auto real = Next<int (*)(const char*)>("rmdir");
    const int result = real(path);
    AfterChange(result);
    return result;
}

}  // extern "C"
