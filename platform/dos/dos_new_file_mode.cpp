/*
 * Both functions tally the permission bits of a directory's regular files in a map and let
 * MostCommon pick the winner. One examines every entry as it reads the listing; the other reads
 * the listing first, then examines candidates until one mode has a majority. Neither descends into
 * subdirectories nor follows links.
 */
#include "platform/dos/dos_new_file_mode.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <map>
#include <vector>

namespace tb::platform {

namespace {

mode_t MostCommon(const std::map<mode_t, size_t>& counts) {
    mode_t mode = 0666;
    size_t most = 0;
    for (const auto& [seen, count] : counts) {
        // The map runs from the lowest mode up, so the strict comparison settles ties: with 0600
        // and 0640 twice each, 0600 stays.
        if (count > most) {
            mode = seen;
            most = count;
        }
    }
    return mode;
}

}  // namespace

mode_t CommonFileModeOfAll(const std::string& directory) {
    std::map<mode_t, size_t> counts;
    if (DIR* listing = opendir(directory.c_str())) {
        while (const dirent* entry = readdir(listing)) {
            struct stat info;
            if (fstatat(dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(info.st_mode))
                ++counts[info.st_mode & 0777];
        }
        closedir(listing);
    }
    return MostCommon(counts);
}

mode_t CommonFileMode(const std::string& directory) {
    std::map<mode_t, size_t> counts;
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) return MostCommon(counts);
    // The majority test needs the final number of candidates, so the names are copied before any
    // is examined.
    std::vector<std::string> names;
    while (const dirent* entry = readdir(listing)) {
        if (entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN)
            names.emplace_back(entry->d_name);
    }
    // A mode held by more than half of the entries that may be regular
    // files is held by more than half of those that are: no other can
    // catch up.
    for (const std::string& name : names) {
        struct stat info;
        if (fstatat(dirfd(listing), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode))
            continue;
        // With five names the third file of one mode stops the loop, as 6 > 5; with four, two are
        // not enough, since the rest could still tie.
        if (2 * ++counts[info.st_mode & 0777] > names.size()) break;
    }
    closedir(listing);
    return MostCommon(counts);
}

}  // namespace tb::platform
