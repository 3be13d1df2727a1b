/*
 * Takes a snapshot of a tree's entries and compares two of them. CompareTrees makes one pass over
 * the later snapshot to find additions, rewrites and renames, then one over the earlier snapshot
 * to find what went, leaving out the sources of renames. File contents are not read: identity,
 * size and time decide. A file moved to another directory therefore counts as removed and written,
 * and so do the files of a renamed directory.
 */
#include "platform/images/tree_changes.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>

namespace tb::platform {

namespace {

void ReadDirectory(const std::string& root, const std::string& relative,
                   std::vector<TreeEntry>& entries) {
    const std::string dir = relative.empty() ? root : root + "/" + relative;
    DIR* listing = opendir(dir.c_str());
    if (listing == nullptr) return;
    std::vector<std::string> names;
    while (dirent* item = readdir(listing)) {
        std::string name = item->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(listing);
    // readdir gives names in no fixed order; sorting makes the snapshot, and the change lists
    // built from it, repeatable.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        TreeEntry entry;
        entry.Path = relative.empty() ? name : relative + "/" + name;
        struct stat info {};
        // lstat does not follow links, so a symbolic link to a directory is an entry that is not a
        // directory, and the recursion does not go through it.
        if (lstat((root + "/" + entry.Path).c_str(), &info) != 0) continue;
        entry.Directory = S_ISDIR(info.st_mode);
        entry.Size = info.st_size;
        entry.Seconds = info.st_mtim.tv_sec;
        entry.Nanoseconds = info.st_mtim.tv_nsec;
        entry.Device = info.st_dev;
        entry.Inode = info.st_ino;
        entries.push_back(entry);
        if (entry.Directory) ReadDirectory(root, entry.Path, entries);
    }
}

// The path is left out on purpose, so that one test serves both for a file that stayed and for one
// under a new name.
bool SameFile(const TreeEntry& a, const TreeEntry& b) {
    return !a.Directory && !b.Directory && a.Device == b.Device && a.Inode == b.Inode &&
           a.Size == b.Size && a.Seconds == b.Seconds && a.Nanoseconds == b.Nanoseconds;
}

size_t Depth(const std::string& path) {
    return static_cast<size_t>(std::count(path.begin(), path.end(), '/'));
}

}  // namespace

std::string ParentPath(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::vector<TreeEntry> ReadTree(const std::string& root) {
    std::vector<TreeEntry> entries;
    ReadDirectory(root, {}, entries);
    return entries;
}

TreeChanges CompareTrees(const std::vector<TreeEntry>& before,
                         const std::vector<TreeEntry>& after) {
    // Both maps point into the caller's vectors, which must stay unmodified during the comparison.
    std::map<std::string, const TreeEntry*> old;
    for (const TreeEntry& entry : before) old[entry.Path] = &entry;
    std::map<std::string, const TreeEntry*> now;
    for (const TreeEntry& entry : after) now[entry.Path] = &entry;

    TreeChanges changes;
    std::set<std::string> renamedAway;
    for (const TreeEntry& entry : after) {
        auto was = old.find(entry.Path);
        if (entry.Directory) {
            if (was == old.end() || !was->second->Directory)
                changes.AddedDirectories.push_back(entry.Path);
            continue;
        }
        if (was != old.end() && SameFile(*was->second, entry)) continue;
        // Kept under a new name in its directory, the old name gone.
        auto source = std::find_if(before.begin(), before.end(), [&](const TreeEntry& candidate) {
            // Several old names can share one inode through hard links; renamedAway lets each old
            // name be the source of one rename at most.
            return SameFile(candidate, entry) && candidate.Path != entry.Path &&
                   ParentPath(candidate.Path) == ParentPath(entry.Path) &&
                   !now.contains(candidate.Path) && !renamedAway.contains(candidate.Path);
        });
        // Where a directory held the new name, the file is written instead, and its old name falls
        // to the second pass as removed.
        if (source != before.end() && (was == old.end() || !was->second->Directory)) {
            renamedAway.insert(source->Path);
            changes.Renamed.emplace_back(source->Path, entry.Path);
            // An unchanged A renamed over an existing file B gives B as removed and A to B as
            // renamed. The second pass does not list B again, since a file still stands there.
            if (was != old.end()) changes.RemovedFiles.push_back(entry.Path);
            continue;
        }
        if (was != old.end() && !was->second->Directory) changes.RemovedFiles.push_back(entry.Path);
        changes.WrittenFiles.push_back(entry.Path);
    }
    for (const TreeEntry& entry : before) {
        auto still = now.find(entry.Path);
        // A path that turned from file to directory, or the reverse, counts as gone in its old
        // kind; the first pass has already listed the new kind.
        const bool gone = still == now.end() || still->second->Directory != entry.Directory;
        if (!gone) continue;
        if (entry.Directory) {
            changes.RemovedDirectories.push_back(entry.Path);
        } else if (!renamedAway.contains(entry.Path)) {
            changes.RemovedFiles.push_back(entry.Path);
        }
    }
    // A directory must be empty before it can go: OLD/DEEP has depth 1 and comes before OLD with
    // depth 0.
    std::stable_sort(
        changes.RemovedDirectories.begin(), changes.RemovedDirectories.end(),
        [](const std::string& a, const std::string& b) { return Depth(a) > Depth(b); });
    std::stable_sort(
        changes.AddedDirectories.begin(), changes.AddedDirectories.end(),
        [](const std::string& a, const std::string& b) { return Depth(a) < Depth(b); });
    return changes;
}

}  // namespace tb::platform
