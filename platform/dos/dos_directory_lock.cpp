// The lock that keeps a second run off a directory while one runs there.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_host_paths.h"
#include "platform/dos/dos_status.h"

namespace tb::platform {

namespace {

// The directories this process has locked, by device and inode: a run that
// meets one of them again (a data directory that is also the program
// directory) holds it already.
std::vector<std::pair<dev_t, ino_t>> HeldDirectories;

}  // namespace

int16_t LockDirectory(std::string_view path) {
    HostEntry entry;
    int error = ResolveHostPath(ParseDosPath(path), entry);
    if (error == 0 && (!entry.Exists || !S_ISDIR(entry.Info.st_mode))) error = ENOTDIR;
    if (error != 0) return StatusFromHostError(error, HostCall::Name);
    const std::pair<dev_t, ino_t> identity{entry.Info.st_dev, entry.Info.st_ino};
    for (const auto& held : HeldDirectories) {
        if (held == identity) return DosStatus::Ok;
    }
    // Left open on purpose: the lock lives as long as the descriptor.
    const int fd = open(entry.Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return StatusFromHostError(errno, HostCall::Name);
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        HeldDirectories.push_back(identity);
        return DosStatus::Ok;
    }
    const bool held = errno == EWOULDBLOCK;
    close(fd);
    // A file system that keeps no locks lets the run go on unlocked, as it
    // always could there.
    return held ? DosStatus::AccessDenied : DosStatus::Ok;
}

}  // namespace tb::platform
