// A copy of a directory tree that keeps what the journal compares: the
// bytes, the modes, symbolic links as links, and every file's times to the
// nanosecond.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace tb::testing {

inline bool CopyTree(const std::filesystem::path& from, const std::filesystem::path& to) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(to.parent_path(), error);
    if (!error)
        fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error) return false;
    for (auto entry = fs::recursive_directory_iterator(from, error);
         !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
        struct stat info {};
        if (lstat(entry->path().c_str(), &info) != 0 || S_ISLNK(info.st_mode)) continue;
        const struct timespec times[2] = {info.st_atim, info.st_mtim};
        const fs::path copy = to / fs::relative(entry->path(), from);
        if (utimensat(AT_FDCWD, copy.c_str(), times, 0) != 0) return false;
    }
    return !error;
}

}  // namespace tb::testing
