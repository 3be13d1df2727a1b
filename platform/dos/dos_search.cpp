// Looking up one directory entry with its attributes.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/ascii_case.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_disk_file.h"
#include "platform/dos/dos_host_paths.h"
#include "platform/dos/dos_status.h"

namespace tb::platform {

FoundEntry FindEntry(std::string_view path, uint8_t attributeMask) {
    FoundEntry found;
    DosPath target = ParseDosPath(path);
    HostEntry entry;
    int error = ResolveHostPath(target, entry);
    // A missing last name comes back without an error but with Exists false; as ENOENT it then
    // becomes FileNotFound.
    if (error == 0 && !entry.Exists) error = ENOENT;
    if (error != 0) {
        found.Status = StatusFromHostError(error, HostCall::Name);
        return found;
    }
    bool directory = S_ISDIR(entry.Info.st_mode);
    // Of the mask only the Directory bit counts: a read-only file is found even with mask 0.
    if (directory && (attributeMask & DosAttr::Directory) == 0) return found;
    found.Status = DosStatus::Ok;
    found.Attributes = directory ? DosAttr::Directory : DosAttr::Archive;
    // ReadOnly needs all three write bits clear: mode 0444 gets it, 0644 does not.
    if ((entry.Info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        found.Attributes |= DosAttr::ReadOnly;
    }
    if (!target.Names.empty()) {
        found.Name = tb::UpperAscii(entry.Path.substr(entry.Path.rfind('/') + 1));
    }
    if (!directory) {
        // The size is capped, not wrapped: a file of 5 GiB reports 4294967295, where a plain cast
        // would give 1073741824.
        found.Size = static_cast<uint32_t>(std::min<int64_t>(SeenFileSize(entry.Info), UINT32_MAX));
    }
    return found;
}

std::vector<std::string> DirectoryNames(std::string_view path) {
    std::vector<std::string> names;
    HostEntry entry;
    // A failed lookup, a path that cannot be listed and an empty directory all give the same empty
    // list. Names keep the host's spelling and the order readdir gives.
    if (ResolveHostPath(ParseDosPath(path), entry) != 0 || !entry.Exists) return names;
    DIR* listing = opendir(entry.Path.c_str());
    if (listing == nullptr) return names;
    while (const dirent* found = readdir(listing)) {
        const std::string name = found->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(listing);
    return names;
}

}  // namespace tb::platform
