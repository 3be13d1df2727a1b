#include "platform/dos_host_paths.h"

#include <dirent.h>

#include <cerrno>
#include <cstring>

#include "core/ascii_case.h"

namespace platform {

namespace {

std::string JoinHostPath(const std::string& dir, std::string_view name) {
    std::string path = dir;
    if (path.back() != '/') path += '/';
    path += name;
    return path;
}

// DOS refuses these names; the host would take them, so they are refused
// here: a name of blanks only, control characters and wildcards.
bool IsValidDosName(std::string_view name) {
    if (name.find_first_not_of(' ') == std::string_view::npos) return false;
    for (char ch : name) {
        if (static_cast<unsigned char>(ch) < 0x20 || std::strchr("\"*:<>?|", ch) != nullptr) {
            return false;
        }
    }
    return true;
}

// The host spelling of name in dir: 0, ENOENT when none matches, or the
// errno of a failed look-up.
int FindHostName(const std::string& dir, const std::string& name, std::string& found) {
    struct stat info;
    if (lstat(JoinHostPath(dir, name).c_str(), &info) == 0) {
        found = name;
        return 0;
    }
    if (errno != ENOENT) return errno;
    // The all-upper-case spelling, as DOS names are usually stored, sorts
    // before every other spelling of the name: when it exists it is the one
    // the listing below would choose, found without reading the directory.
    std::string upper = tb::UpperAscii(name);
    if (upper != name) {
        if (lstat(JoinHostPath(dir, upper).c_str(), &info) == 0) {
            found = upper;
            return 0;
        }
        if (errno != ENOENT) return errno;
    }
    DIR* listing = opendir(dir.c_str());
    if (listing == nullptr) return errno;
    bool matched = false;
    while (const dirent* entry = readdir(listing)) {
        if (tb::SameIgnoringCase(entry->d_name, name) && (!matched || found > entry->d_name)) {
            found = entry->d_name;
            matched = true;
        }
    }
    closedir(listing);
    return matched ? 0 : ENOENT;
}

}  // namespace

int ResolveHostPath(const DosPath& path, HostEntry& entry) {
    const std::string* root = DriveRoot(path.Drive);
    if (root == nullptr) return ENODEV;
    entry = HostEntry{};
    entry.Path = *root;
    if (stat(root->c_str(), &entry.Info) != 0 || !S_ISDIR(entry.Info.st_mode)) return ENOTDIR;
    for (size_t i = 0; i < path.Names.size(); ++i) {
        const std::string& name = path.Names[i];
        bool last = i + 1 == path.Names.size();
        if (!IsValidDosName(name)) return ENOTDIR;
        std::string hostName;
        int error = FindHostName(entry.Path, name, hostName);
        if (error == ENOENT && last) {
            entry.Path = JoinHostPath(entry.Path, tb::UpperAscii(name));
            return 0;
        }
        if (error != 0) return error == ENOENT ? ENOTDIR : error;
        entry.Path = JoinHostPath(entry.Path, hostName);
        if (stat(entry.Path.c_str(), &entry.Info) != 0) return last ? errno : ENOTDIR;
        if (!last && !S_ISDIR(entry.Info.st_mode)) return ENOTDIR;
    }
    entry.Exists = true;
    return 0;
}

bool IsExistingDirectory(const DosPath& path) {
    HostEntry entry;
    return ResolveHostPath(path, entry) == 0 && entry.Exists && S_ISDIR(entry.Info.st_mode);
}

}  // namespace platform
