/*
 * Reads whole regular files into memory and copies bytes between descriptors or files. A failure
 * comes back as false with a text, mostly the system's own words for errno. The two-argument copy
 * of descriptors does the work for the copy by name, which adds the opening, the closing and the
 * removal of an unfinished target. Descriptors opened here are closed on every way out.
 */
#include "platform/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <new>

namespace tb::platform {

namespace {

// Must be called right after the failed call, before another one can change errno.
std::string SystemReason() {
    return std::strerror(errno);
}

// Closes the descriptor when it goes, unless closed before.
struct Descriptor {
    int Number = -1;
    explicit Descriptor(int number) : Number(number) {}
    ~Descriptor() { Close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    // False when the system reports the close failed (a write it could
    // not finish).
    bool Close() {
        if (Number < 0) return true;
        const int result = ::close(Number);
        // Cleared whatever close returned: the number may soon belong to another open file, which
        // a second close would hit.
        Number = -1;
        return result == 0;
    }
};

}  // namespace

std::optional<std::vector<uint8_t>> ReadHostFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!ReadHostFile(path, bytes, reason)) return std::nullopt;
    return bytes;
}

bool ReadHostFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& reason) {
    if (path.empty()) {
        reason = "no file named";
        return false;
    }
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer. The type is then asked of
    // the descriptor, so it is that of the very file opened.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (file.Number < 0 || ::fstat(file.Number, &info) != 0) {
        reason = SystemReason();
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = "not a regular file";
        return false;
    }
    const auto size = static_cast<uint64_t>(info.st_size);
    // Tested before the buffer grows, so that a huge sparse file costs no memory.
    if (size > LargestSuiteFile) {
        reason = std::to_string(size) + " bytes, larger than any file of the suite can be";
        return false;
    }
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        bytes = {};
        reason = std::to_string(size) + " bytes, more than the memory available holds";
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(file.Number, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            reason = SystemReason();
            return false;
        }
        if (got == 0) break;  // the file has shrunk since
        done += static_cast<std::size_t>(got);
    }
    // If fstat said 100 bytes and the file ended after 60, 60 are kept. Bytes added after fstat
    // are not read.
    bytes.resize(done);
    return true;
}

bool CopyDescriptor(int from, int to, std::string& reason) {
    std::array<char, 1 << 16> buffer{};
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            reason = SystemReason();
            return false;
        }
        if (got == 0) return true;
        // A write may take less than it was given: of 65536 bytes read, 4096 written leave 61440,
        // which go out from put on.
        for (ssize_t put = 0; put < got;) {
            const ssize_t wrote =
                ::write(to, buffer.data() + put, static_cast<std::size_t>(got - put));
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote < 0) {
                reason = SystemReason();
                return false;
            }
            put += wrote;
        }
    }
}

bool CopyHostFile(const std::string& from, const std::string& to, std::string& reason) {
    const Descriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (source.Number < 0 || ::fstat(source.Number, &info) != 0) {
        reason = SystemReason();
        return false;
    }
    // O_EXCL makes an existing target fail here, before the unlink below could remove it.
    Descriptor target(
        ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 0777));
    if (target.Number < 0) {
        reason = SystemReason();
        return false;
    }
    bool copied = CopyDescriptor(source.Number, target.Number, reason);
    // Closed by hand because a write can fail as late as this. The reason of an earlier copy
    // failure is kept.
    if (!target.Close() && copied) {
        reason = SystemReason();
        copied = false;
    }
    if (!copied) ::unlink(to.c_str());
    return copied;
}

}  // namespace tb::platform
