// ResolveHostPath: the directories on the way found by the host in one
// look-up of the last one's path where the path spells each as the host
// does, which is what the look-up name by name finds first; the last name,
// and every path that this look-up does not find as a directory, go the
// way of ResolveHostPathStepByStep, the reference the tests hold it against.
#include <sys/stat.h>

#include <algorithm>

#include "platform/dos/dos_host_paths.h"

namespace tb::platform {

int ResolveHostPath(const DosPath& path, HostEntry& entry) {
    const std::string* root = DriveRoot(path.Drive);
    const size_t names = path.Names.size();
    if (root == nullptr || names < 2 ||
        !std::all_of(path.Names.begin(), path.Names.end() - 1, IsValidDosName))
        return ResolveHostPathStepByStep(path, entry);
    entry = HostEntry{};
    entry.Path = *root;
    for (size_t i = 0; i + 1 < names; ++i) entry.Path = JoinHostPath(entry.Path, path.Names[i]);
    if (stat(entry.Path.c_str(), &entry.Info) != 0 || !S_ISDIR(entry.Info.st_mode))
        return ResolveHostPathStepByStep(path, entry);
    return ResolveNamesFrom(path, names - 1, entry);
}

}  // namespace tb::platform
