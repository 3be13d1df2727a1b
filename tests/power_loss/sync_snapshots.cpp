// Put in front of the C library with LD_PRELOAD by the power-loss test: at
// every fsync and fdatasync of the program, once it has returned, copies
// each tree named in TB_SNAPSHOT_TREES (host paths separated by ':') to
// TB_SNAPSHOT_DIR/N/I, N counting the syncs from 1 and I the tree's place
// in the list from 0; a tree that does not exist yet is left out. A copy
// that fails ends the program with exit 99, so that no state goes missing
// unseen.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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

}  // namespace

extern "C" int fsync(int fd) {
    static const auto real = Next<int (*)(int)>("fsync");
    const int result = real(fd);
    SnapshotTrees();
    return result;
}

extern "C" int fdatasync(int fd) {
    static const auto real = Next<int (*)(int)>("fdatasync");
    const int result = real(fd);
    SnapshotTrees();
    return result;
}
