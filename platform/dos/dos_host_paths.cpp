#include "platform/dos/dos_host_paths.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/ascii_case.h"
#include "platform/dos/dos_host_listings.h"
#include "platform/dos/dos_host_watch.h"

namespace tb::platform {

std::string JoinHostPath(const std::string& dir, std::string_view name) {
    std::string path = dir;
    if (path.back() != '/') path += '/';
    path += name;
    return path;
}

bool IsValidDosName(std::string_view name) {
    if (name.find_first_not_of(' ') == std::string_view::npos) return false;
    for (char ch : name) {
        if (static_cast<unsigned char>(ch) < 0x20 || std::strchr("\"*:<>?|", ch) != nullptr) {
            return false;
        }
    }
    return true;
}

namespace {

// How a name of a DOS path stands in its host directory.
enum class Match : uint8_t { None, Found, Unusable };

// Finds the host entry for name in dir (whose stat is dirInfo): the exact
// spelling, else the upper-case one (as DOS names are usually stored; it
// sorts before every other spelling, so it is the one the listing would
// choose), else the first in byte order that the listing holds. On Found,
// found and info describe it; Unusable means an entry matches but cannot be
// reached (a dangling link), error saying why; None with error ENOENT means
// nothing matches, with another error that the look-up failed.
Match FindHostName(const std::string& dir, const struct stat& dirInfo, const std::string& name,
                   std::string& found, struct stat& info, bool& own, int& error) {
    // The entry's own stat, and its target's where it is a link.
    auto reach = [&](const std::string& spelling) {
        const std::string path = JoinHostPath(dir, spelling);
        if (lstat(path.c_str(), &info) != 0) return false;
        own = !S_ISLNK(info.st_mode);
        if (!own && stat(path.c_str(), &info) != 0) return false;
        found = spelling;
        return true;
    };
    // What the listing knows spares the look-ups of other spellings.
    if (std::string known; KnownSpelling(dir, dirInfo, name, known) && reach(known)) {
        return Match::Found;
    }
    // A watched listing answers for the names it does not hold.
    if (ListedAbsent(dir, dirInfo, name)) {
        error = ENOENT;
        return Match::None;
    }
    if (reach(name)) return Match::Found;
    error = errno;
    if (error != ENOENT) return Match::None;
    const std::string upper = tb::UpperAscii(name);
    if (upper != name) {
        if (reach(upper)) return Match::Found;
        error = errno;
        if (error != ENOENT) return Match::None;
    }
    // A listed spelling that has gone from the host makes the listing be
    // read again, once.
    for (bool fresh : {false, true}) {
        std::string spelling;
        error = FindListedSpelling(dir, dirInfo, name, fresh, spelling);
        if (error != 0) return Match::None;
        if (reach(spelling)) return Match::Found;
        error = errno;
        found = spelling;
        if (error != ENOENT) return Match::Unusable;
    }
    return Match::Unusable;
}

}  // namespace

int ResolveHostPathStepByStep(const DosPath& path, HostEntry& entry) {
    const std::string* root = DriveRoot(path.Drive);
    if (root == nullptr) return ENODEV;
    entry = HostEntry{};
    entry.Path = *root;
    if (stat(root->c_str(), &entry.Info) != 0 || !S_ISDIR(entry.Info.st_mode)) return ENOTDIR;
    return ResolveNamesFrom(path, 0, entry);
}

int ResolveNamesFrom(const DosPath& path, size_t first, HostEntry& entry) {
    for (size_t i = first; i < path.Names.size(); ++i) {
        const std::string& name = path.Names[i];
        bool last = i + 1 == path.Names.size();
        if (!IsValidDosName(name)) return ENOTDIR;
        std::string hostName;
        struct stat info;
        bool own = false;
        int error = 0;
        if (last) {
            entry.ParentLength = entry.Path.size();
            entry.ParentInfo = entry.Info;
        }
        switch (FindHostName(entry.Path, entry.Info, name, hostName, info, own, error)) {
            case Match::None:
                if (error != ENOENT) return error;
                if (!last) return ENOTDIR;
                entry.Path = JoinHostPath(entry.Path, tb::UpperAscii(name));
                return 0;
            case Match::Unusable:
                if (!last) return ENOTDIR;
                entry.Path = JoinHostPath(entry.Path, hostName);
                entry.Unreachable = true;
                return error;
            case Match::Found:
                break;
        }
        entry.Path = JoinHostPath(entry.Path, hostName);
        entry.Info = info;
        entry.OwnInfo = own;
        if (!last && !S_ISDIR(entry.Info.st_mode)) return ENOTDIR;
    }
    entry.Exists = true;
    return 0;
}

bool IsExistingDirectory(const DosPath& path) {
    HostEntry entry;
    return ResolveHostPath(path, entry) == 0 && entry.Exists && S_ISDIR(entry.Info.st_mode);
}

}  // namespace tb::platform
