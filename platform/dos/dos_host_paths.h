// Inside the DOS layer: finding the host entry a DOS path names. Each DOS
// name matches a host name spelt the same, or else one that differs only in
// ASCII letter case (the first in byte order when several do); a last name
// that matches nothing stands for a new entry spelt in upper case.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/dos/dos_drives.h"

namespace tb::platform {

struct HostEntry {
    std::string Path;  // host path of the entry, existing or to be created
    bool Exists = false;
    // The last name matches an entry that cannot be reached (a dangling
    // symbolic link): Path names it, and the look-up failed.
    bool Unreachable = false;
    struct stat Info {};  // when it exists
    // Info is the entry's own, not that of a symbolic link's target.
    bool OwnInfo = false;
    // The directory that holds the entry: the first ParentLength bytes of
    // Path, and its stat.
    size_t ParentLength = 0;
    struct stat ParentInfo {};
};

// 0, or an errno value: ENODEV for a drive that is not mapped, ENOTDIR when
// a directory on the way is missing, is no directory or has an invalid name.
// Where the directories on the way are spelt as on the host, the host finds
// them with one look-up of the last one's path; else name by name, as
// ResolveHostPathStepByStep does.
int ResolveHostPath(const DosPath& path, HostEntry& entry);

// The same, looking up each name in the directory before it.
int ResolveHostPathStepByStep(const DosPath& path, HostEntry& entry);

// The rest of a resolution: the names of path from first on, looked up in
// the directory that entry holds (Path and Info).
int ResolveNamesFrom(const DosPath& path, size_t first, HostEntry& entry);

// dir + "/" + name, without a second "/" after the root.
std::string JoinHostPath(const std::string& dir, std::string_view name);

// DOS refuses these names; the host would take them, so they are refused
// here: a name of blanks only, control characters and wildcards.
bool IsValidDosName(std::string_view name);

bool IsExistingDirectory(const DosPath& path);

}  // namespace tb::platform
