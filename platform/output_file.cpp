/*
 * Replaces a file by filling a new one in the same directory and renaming it over the target.
 * OpenOutputFile checks the target and creates the new file, WriteOutputFile gathers text in
 * memory and hands it over in large pieces, and CommitOutputFile or DiscardOutputFile ends the
 * work. The OutputFile carries the state between these calls, and a failed write stays recorded in
 * it until the commit reports it.
 */
#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace tb::platform {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t FlushSize = 1 << 20;

// "a.csv" gives ".", "/a.csv" gives "/", and "out/a.csv" gives "out".
std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0: the whole path is the name.
    return path.substr(path.rfind('/') + 1);
}

std::string Described(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

bool WriteAll(int fd, std::string_view bytes) {
    // One write may take only part of the bytes; the loop goes on with the rest.
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void Flush(OutputFile& file) {
    // EIO stands in for an errno of 0, because Error 0 means no failure. After the first failure
    // further text is dropped unwritten.
    if (file.Error == 0 && !WriteAll(file.Fd, file.Pending)) file.Error = errno != 0 ? errno : EIO;
    file.Pending.clear();
}

}  // namespace

std::string OutputTargetProblem(const std::string& target) {
    struct stat info {};
    // lstat looks at the name itself, so a dangling link is found too; stat would report it as
    // absent.
    if (lstat(target.c_str(), &info) != 0)
        return errno == ENOENT ? std::string() : Described(target, errno);
    if (S_ISLNK(info.st_mode)) return target + " is a symbolic link; nothing is written through it";
    if (!S_ISREG(info.st_mode)) return target + " is no regular file; it is not replaced";
    if (info.st_nlink > 1)
        return target + " has other names (hard links); nothing is written through it";
    return {};
}

bool PathInside(const std::string& path, const std::string& dir) {
    std::error_code code;
    const fs::path target = fs::weakly_canonical(fs::absolute(path, code), code);
    const fs::path base = fs::weakly_canonical(fs::absolute(dir, code), code);
    // "a/b/" and "a/b" are one directory.
    auto baseEnd = base.end();
    if (baseEnd != base.begin() && std::prev(baseEnd)->empty()) --baseEnd;
    // Compares whole path components: /data/in2 is not inside /data/in, while /data/in itself is.
    const auto [end, unused] = std::mismatch(base.begin(), baseEnd, target.begin(), target.end());
    return end == baseEnd;
}

std::string OutputDirectoryProblem(const std::string& dir, const std::string& readDir) {
    struct stat info {};
    if (lstat(dir.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
        return dir + " is a symbolic link; nothing is written through it";
    if (!readDir.empty() && PathInside(dir, readDir))
        return dir + " lies in " + readDir + ", which is read, never written to";
    return {};
}

bool OpenOutputFile(const std::string& target, OutputFile& file, std::string& error) {
    static std::atomic<unsigned> made{0};
    // The reset closes nothing, so earlier output in file must be committed or discarded first.
    file = OutputFile{};
    file.Target = target;
    if (error = OutputTargetProblem(target); !error.empty()) return false;
    struct stat old {};
    const bool replaces = stat(target.c_str(), &old) == 0;
    // A name no other process of this program is using: its number and a
    // count of the files it made.
    for (int attempt = 0; attempt < 100 && file.Fd < 0; ++attempt) {
        // With count 0, "out/a.csv" in process 41 gives "out/.a.csv.tb-new-41-0".
        file.Temporary = DirectoryOf(target) + "/." + NameOf(target) + ".tb-new-" +
                         std::to_string(getpid()) + "-" + std::to_string(made++);
        file.Fd = open(file.Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       0666);
        // O_EXCL makes an existing name fail with EEXIST, and the next count is tried; another
        // error ends the attempts.
        if (file.Fd < 0 && errno != EEXIST) break;
    }
    if (file.Fd < 0) {
        error = Described("cannot make a new file beside " + target, errno);
        // The last name tried may be someone else's file, so a later discard must not remove it.
        file.Temporary.clear();
        return false;
    }
    // A file that is replaced keeps its permissions.
    if (replaces) fchmod(file.Fd, old.st_mode & 0777);
    file.Pending.reserve(2 * FlushSize);
    return true;
}

void WriteOutputFile(OutputFile& file, std::string_view text) {
    file.Pending.append(text);
    if (file.Pending.size() >= FlushSize) Flush(file);
}

void DiscardOutputFile(OutputFile& file) {
    if (file.Fd >= 0) close(file.Fd);
    if (!file.Temporary.empty()) unlink(file.Temporary.c_str());
    file.Fd = -1;
    file.Temporary.clear();
    file.Pending.clear();
}

bool CommitOutputFile(OutputFile& file, std::string& error) {
    Flush(file);
    if (file.Error == 0 && fsync(file.Fd) != 0) file.Error = errno;
    // The descriptor is closed once on either path, and Fd is then reset so that a discard below
    // does not close the same number again.
    if (file.Error == 0 && close(file.Fd) != 0)
        file.Error = errno;
    else if (file.Error != 0)
        close(file.Fd);
    file.Fd = -1;
    if (file.Error != 0) {
        error = Described("cannot write " + file.Target, file.Error);
        DiscardOutputFile(file);
        return false;
    }
    // Someone may have put a link at the name meanwhile.
    if (error = OutputTargetProblem(file.Target); !error.empty()) {
        DiscardOutputFile(file);
        return false;
    }
    if (rename(file.Temporary.c_str(), file.Target.c_str()) != 0) {
        error = Described("cannot put the new file in the place of " + file.Target, errno);
        DiscardOutputFile(file);
        return false;
    }
    file.Temporary.clear();
    // The target is already replaced here, so a failed directory sync does not change the result.
    const int dirFd = open(DirectoryOf(file.Target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return true;
}

}  // namespace tb::platform
