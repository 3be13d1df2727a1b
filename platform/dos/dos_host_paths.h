// Inside the DOS layer: finding the host entry a DOS path names. Each DOS
// name matches a host name spelt the same, or else one that differs only in
// ASCII letter case (the first in byte order when several do); a last name
// that matches nothing stands for a new entry spelt in upper case.
#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/dos/dos_drives.h"

namespace tb::platform {

struct HostEntry {
    std::string Path;  // host path of the entry, existing or to be created
    bool Exists = false;
    struct stat Info {};  // when it exists
};

// 0, or an errno value: ENODEV for a drive that is not mapped, ENOTDIR when
// a directory on the way is missing, is no directory or has an invalid name.
int ResolveHostPath(const DosPath& path, HostEntry& entry);

bool IsExistingDirectory(const DosPath& path);

}  // namespace tb::platform
