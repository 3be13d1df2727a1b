// The lock that keeps a second run off a directory while one runs there.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos.h"
#include "platform/dos_drives.h"
#include "platform/dos_host_paths.h"
#include "platform/dos_status.h"

namespace platform {

int16_t LockDirectory(std::string_view path) {
    HostEntry entry;
    int error = ResolveHostPath(ParseDosPath(path), entry);
    if (error == 0 && (!entry.Exists || !S_ISDIR(entry.Info.st_mode))) error = ENOTDIR;
    if (error != 0) return StatusFromHostError(error, HostCall::Name);
    // Left open on purpose: the lock lives as long as the descriptor.
    const int fd = open(entry.Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return StatusFromHostError(errno, HostCall::Name);
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return DosStatus::Ok;
    const bool held = errno == EWOULDBLOCK;
    close(fd);
    // A file system that keeps no locks lets the run go on unlocked, as it
    // always could there.
    return held ? DosStatus::AccessDenied : DosStatus::Ok;
}

}  // namespace platform
