/*
 * Duplicates a file through descriptors, leaving the transfer to the kernel where the file systems
 * allow it and to a read and write loop elsewhere. CopyHostFile carries the first error through
 * its steps, and those that build the copy run only while error is 0.
 */
#include "platform/journal/host_file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace tb::platform {

int CopyHostBytes(int in, int out) {
    for (;;) {
        // Null offsets make the call advance the descriptors' own positions, so the buffered loop
        // can take over mid-file without losing or repeating bytes.
        ssize_t moved = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (moved == 0) return 0;
        if (moved > 0) continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return errno;
        break;
    }
    // The file systems cannot copy between themselves: through a buffer.
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t got = read(in, buffer.data(), buffer.size());
        if (got == 0) return 0;
        if (got < 0) return errno;
        for (ssize_t done = 0; done < got;) {
            ssize_t written = write(out, buffer.data() + done, static_cast<size_t>(got - done));
            if (written < 0) return errno;
            done += written;
        }
    }
}

int CopyHostFile(const std::string& from, const std::string& to, mode_t mode) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    struct stat info;
    int error = fstat(in, &info) != 0 ? errno : 0;
    int out = error == 0 ? open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600) : -1;
    if (error == 0 && out < 0) error = errno;
    if (error == 0) error = CopyHostBytes(in, out);
    if (error == 0 && fchmod(out, mode & 07777) != 0) error = errno;
    // The times are set after the last write, which would otherwise move the modification time
    // again.
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    if (error == 0 && futimens(out, times) != 0) error = errno;
    if (error == 0 && fdatasync(out) != 0) error = errno;
    if (out >= 0 && close(out) != 0 && error == 0) error = errno;
    close(in);
    // An existing file at to fails O_EXCL and leaves out at -1, so it is not unlinked here.
    if (out >= 0 && error != 0) unlink(to.c_str());
    return error;
}

}  // namespace tb::platform
