// Put in front of the C library with LD_PRELOAD by the power-loss and disk
// image tests: at every fsync and fdatasync of the program, once it has
// returned, copies each tree named in TB_SNAPSHOT_TREES (host paths
// separated by ':') to TB_SNAPSHOT_DIR/N/I, N counting the syncs from 1 and
// I the tree's place in the list from 0; a tree that does not exist yet is
// left out. A copy that fails ends the program with exit 99, so that no
// state goes missing unseen. With TB_SYNCED_BEFORE_RENAME set, a file
// renamed from a name ending in that text must have been synced as it is
// (no change since its last sync) by the program; one that was not ends the
// program with exit 98 and a line on standard error.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/tree_copy.h"

namespace {

int Syncs = 0;

void SnapshotTrees() {
    const char* trees = std::getenv("TB_SNAPSHOT_TREES");
    const char* into = std::getenv("TB_SNAPSHOT_DIR");
    if (trees == nullptr || into == nullptr) return;
    const std::filesystem::path state = std::filesystem::path(into) / std::to_string(++Syncs);
    std::filesystem::create_directories(state);
    std::string list = trees;
    int index = 0;
    for (size_t start = 0; start <= list.size(); ++index) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        const std::string tree = list.substr(start, end - start);
        start = end + 1;
        if (!std::filesystem::exists(tree)) continue;
        if (!tb::testing::CopyTree(tree, state / std::to_string(index))) {
            std::fprintf(stderr, "sync snapshot %d: cannot copy %s\n", Syncs, tree.c_str());
            _exit(99);
        }
    }
}

template <typename Call>
Call Next(const char* name) {
    return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

// A file as a sync left it: which file, its size and its last change.
struct SyncedFile {
    dev_t Device;
    ino_t Inode;
    off_t Size;
    timespec Changed;
};
std::vector<SyncedFile> Synced;

bool SameFile(const SyncedFile& file, const struct stat& info) {
    return file.Device == info.st_dev && file.Inode == info.st_ino && file.Size == info.st_size &&
           file.Changed.tv_sec == info.st_mtim.tv_sec &&
           file.Changed.tv_nsec == info.st_mtim.tv_nsec;
}

void NoteSynced(int fd, int result) {
    struct stat info {};
    if (result != 0 || std::getenv("TB_SYNCED_BEFORE_RENAME") == nullptr || fstat(fd, &info) != 0)
        return;
    Synced.push_back({info.st_dev, info.st_ino, info.st_size, info.st_mtim});
}

void CheckSyncedBeforeRename(const char* from) {
    const char* suffix = std::getenv("TB_SYNCED_BEFORE_RENAME");
    if (suffix == nullptr || !std::string_view(from).ends_with(suffix)) return;
    struct stat info {};
    if (lstat(from, &info) != 0) return;
    for (const SyncedFile& file : Synced) {
        if (SameFile(file, info)) return;
    }
    std::fprintf(stderr, "sync snapshots: %s renamed without a sync of it as it is\n", from);
    _exit(98);
}

}  // namespace

extern "C" int fsync(int fd) {
    static const auto real = Next<int (*)(int)>("fsync");
    const int result = real(fd);
    NoteSynced(fd, result);
    SnapshotTrees();
    return result;
}

extern "C" int fdatasync(int fd) {
    static const auto real = Next<int (*)(int)>("fdatasync");
    const int result = real(fd);
    NoteSynced(fd, result);
    SnapshotTrees();
    return result;
}

extern "C" int rename(const char* from, const char* to) {
    static const auto real = Next<int (*)(const char*, const char*)>("rename");
    CheckSyncedBeforeRename(from);
    return real(from, to);
}
