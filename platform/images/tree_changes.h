// What a run changed in the private working tree of a disk image: the tree
// as it was read out of the image is compared with the tree the run left,
// so that only the changed entries are written back and every other entry
// of the image keeps its dates, attributes and long name.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tb::platform {

// One entry below the tree's root, by its relative path ("DATA/1989").
struct TreeEntry {
    std::string Path;
    bool Directory = false;
    int64_t Size = 0;
    int64_t Seconds = 0;
    int64_t Nanoseconds = 0;
    dev_t Device = 0;
    ino_t Inode = 0;
};

// Every entry below root, parents before what they hold, in path order.
std::vector<TreeEntry> ReadTree(const std::string& root);

struct TreeChanges {
    std::vector<std::string> RemovedFiles;        // and the old versions of rewritten ones
    std::vector<std::string> RemovedDirectories;  // deepest first
    std::vector<std::pair<std::string, std::string>> Renamed;  // in one directory, unchanged
    std::vector<std::string> AddedDirectories;                 // shallowest first
    std::vector<std::string> WrittenFiles;                     // new files and rewritten ones

    bool Empty() const {
        return RemovedFiles.empty() && RemovedDirectories.empty() && Renamed.empty() &&
               AddedDirectories.empty() && WrittenFiles.empty();
    }
};

// A file is unchanged when its path, inode, size and modification time are;
// a file that kept its inode, size and time under a new name in the same
// directory, where nothing was before or what was went, was renamed.
TreeChanges CompareTrees(const std::vector<TreeEntry>& before, const std::vector<TreeEntry>& after);

// The directory part of a relative path ("" at the root).
std::string ParentPath(const std::string& path);

}  // namespace tb::platform
