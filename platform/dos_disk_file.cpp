/*
 * Gives random access to host files through one buffered window per open file, which serves reads
 * and gathers writes until they must reach the host. Opens of the same host file, recognised by
 * device and inode, share a claim, and only its holder has a window in use. Each read, write,
 * truncation or size query first claims the window, which makes the previous holder write back, so
 * that all of them see the same contents. A linked list of the open files serves to find such
 * partners, to answer size queries and to write back at exit.
 */
#include "platform/dos_disk_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/dos.h"
#include "platform/dos_status.h"

namespace platform {

namespace {

constexpr size_t WindowCapacity = 64 * 1024;  // holds the largest record

DiskFile* OpenDiskFiles = nullptr;

// Keeps the earlier error, so that a later step does not hide the cause.
int16_t FirstFailure(int16_t first, int16_t second) {
    return first != DosStatus::Ok ? first : second;
}

void DropWindow(DiskFile& file) {
    file.WindowStart = 0;
    file.WindowLength = 0;
    file.DirtyStart = 0;
    file.DirtyEnd = 0;
}

// Re-reads the size from the host.
int16_t LoadSize(DiskFile& file) {
    struct stat info;
    if (fstat(file.Fd, &info) != 0) return StatusFromHostError(errno, HostCall::Read);
    file.Size = info.st_size;
    return DosStatus::Ok;
}

// Hands the dirty part of the window to the host. After a failure the
// window is dropped and the size is the host's again.
int16_t WriteBack(DiskFile& file) {
    const uint8_t* data = file.Window.data() + file.DirtyStart;
    size_t left = file.DirtyEnd - file.DirtyStart;
    off_t position = file.WindowStart + static_cast<off_t>(file.DirtyStart);
    while (left > 0) {
        // The host may take fewer bytes than asked, so the loop goes on from where it stopped. A
        // result of zero is treated as a full disk, which also keeps the loop from running
        // forever.
        ssize_t written = pwrite(file.Fd, data, left, position);
        if (written <= 0) {
            int16_t status = StatusFromHostError(written < 0 ? errno : ENOSPC, HostCall::Write);
            DropWindow(file);
            LoadSize(file);
            return status;
        }
        data += written;
        left -= static_cast<size_t>(written);
        position += written;
    }
    file.DirtyStart = file.DirtyEnd = 0;
    return DosStatus::Ok;
}

// Makes file the holder of the window on its host file; the previous
// holder writes back and lets go, and file takes the size from the host.
int16_t ClaimWindow(DiskFile& file) {
    DiskFile* holder = file.Claim->Holder;
    if (holder == &file) return DosStatus::Ok;
    int16_t status = DosStatus::Ok;
    if (holder != nullptr) {
        // This must come before LoadSize below, or the size would miss what the holder had
        // appended but not yet written.
        status = WriteBack(*holder);
        DropWindow(*holder);
    }
    file.Claim->Holder = &file;
    // A failed write of the previous holder is reported to the caller that took the window over.
    return FirstFailure(status, LoadSize(file));
}

// The whole range must lie inside; a partial overlap counts as a miss. After DropWindow the length
// is 0, so no range with bytes in it matches.
bool InWindow(const DiskFile& file, int64_t position, size_t length) {
    return position >= file.WindowStart &&
           position + static_cast<int64_t>(length) <=
               file.WindowStart + static_cast<int64_t>(file.WindowLength);
}

// Moves the window to start at position, filled from the host.
int16_t FillWindow(DiskFile& file, int64_t position) {
    // Unwritten bytes exist only in the window, so they go out before it is refilled. The read may
    // also cover them.
    int16_t status = WriteBack(file);
    if (status != DosStatus::Ok) return status;
    DropWindow(file);
    // The caller ensures that position is not past the size. With a size of 100000 and position
    // 90000, 10000 bytes are wanted, not the full 65536.
    size_t wanted = static_cast<size_t>(
        std::min<int64_t>(static_cast<int64_t>(WindowCapacity), file.Size - position));
    file.WindowStart = position;
    while (file.WindowLength < wanted) {
        ssize_t got =
            pread(file.Fd, file.Window.data() + file.WindowLength, wanted - file.WindowLength,
                  position + static_cast<off_t>(file.WindowLength));
        if (got < 0) return StatusFromHostError(errno, HostCall::Read);
        // The file ended before the known size; the window stays short and ReadDisk checks the
        // range again.
        if (got == 0) break;
        file.WindowLength += static_cast<size_t>(got);
    }
    return DosStatus::Ok;
}

void Link(DiskFile& file) {
    file.Next = OpenDiskFiles;
    if (OpenDiskFiles != nullptr) OpenDiskFiles->Previous = &file;
    OpenDiskFiles = &file;
}

void Unlink(DiskFile& file) {
    (file.Previous != nullptr ? file.Previous->Next : OpenDiskFiles) = file.Next;
    if (file.Next != nullptr) file.Next->Previous = file.Previous;
    file.Previous = file.Next = nullptr;
}

DiskFile* FindOpen(dev_t device, ino_t inode, const DiskFile* besides) {
    for (DiskFile* open = OpenDiskFiles; open != nullptr; open = open->Next) {
        if (open != besides && open->Device == device && open->Inode == inode) return open;
    }
    return nullptr;
}

}  // namespace

void WriteBackOpenFiles() {
    for (DiskFile* open = OpenDiskFiles; open != nullptr; open = open->Next) {
        // Others have nothing unwritten, since they wrote back when they lost the window.
        if (open->Claim->Holder == open) WriteBack(*open);
    }
}

DiskFile::~DiskFile() {
    if (Fd >= 0) CloseDisk(*this);
}

int16_t OpenDiskFile(DiskFile& file, const std::string& path, int flags, bool empty) {
    // A function-local static, so the exit handler is registered once, at the first open.
    [[maybe_unused]] static const bool writeBackAtExit = std::atexit(WriteBackOpenFiles) == 0;
    file.Fd = open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (file.Fd < 0) return StatusFromHostError(errno, HostCall::Name);
    struct stat info;
    if (fstat(file.Fd, &info) != 0) {
        // Taken before CloseDisk, whose own calls may change errno.
        int16_t status = StatusFromHostError(errno, HostCall::Name);
        CloseDisk(file);
        return status;
    }
    file.Device = info.st_dev;
    file.Inode = info.st_ino;
    DiskFile* other = FindOpen(file.Device, file.Inode, &file);
    file.Claim = other != nullptr ? other->Claim : std::make_shared<WindowClaim>();
    file.Window.resize(WindowCapacity);
    Link(file);
    int16_t status = ClaimWindow(file);
    // Emptying waits until the window is claimed: another open of this file has then written back
    // and let go, and cannot put old bytes into the emptied file later.
    if (status == DosStatus::Ok && empty) status = TruncateDisk(file, 0);
    if (status != DosStatus::Ok) CloseDisk(file);
    return status;
}

int16_t ReadDisk(DiskFile& file, int64_t position, void* data, size_t length) {
    // The claim comes first because file.Size may be out of date while another open holds the
    // window.
    int16_t status = ClaimWindow(file);
    if (status != DosStatus::Ok) return status;
    // Reads are all or nothing: 200 bytes at 900 in a file of 1000 fail, and nothing is copied.
    if (position + static_cast<int64_t>(length) > file.Size) return DosStatus::ReadPastEnd;
    if (!InWindow(file, position, length)) {
        status = FillWindow(file, position);
        if (status != DosStatus::Ok) return status;
        // The host file has shrunk behind our back.
        if (!InWindow(file, position, length)) return DosStatus::ReadPastEnd;
    }
    std::memcpy(data, file.Window.data() + (position - file.WindowStart), length);
    return DosStatus::Ok;
}

// The bytes stay in the window, so a host error such as a full disk may appear only in a later
// call that writes back. length must not exceed WindowCapacity, as a record is never split.
int16_t WriteDisk(DiskFile& file, int64_t position, const void* data, size_t length) {
    int16_t status = ClaimWindow(file);
    if (status != DosStatus::Ok) return status;
    // The window grows only without a gap, so that all it holds is known.
    int64_t windowEnd = file.WindowStart + static_cast<int64_t>(file.WindowLength);
    // With a window of 512 bytes starting at 1000, a write at 1512 extends it; one at 1600 would
    // leave 88 unknown bytes between, so the window moves there instead.
    bool fits = position >= file.WindowStart && position <= windowEnd &&
                position + static_cast<int64_t>(length) <=
                    file.WindowStart + static_cast<int64_t>(WindowCapacity);
    if (!fits) {
        status = WriteBack(file);
        if (status != DosStatus::Ok) return status;
        DropWindow(file);
        file.WindowStart = position;
    }
    size_t offset = static_cast<size_t>(position - file.WindowStart);
    std::memcpy(file.Window.data() + offset, data, length);
    file.WindowLength = std::max(file.WindowLength, offset + length);
    bool clean = file.DirtyEnd == file.DirtyStart;
    // One range covers all unwritten bytes: 10 to 20 and 100 to 110 become 10 to 110. The bytes
    // between go out too, which is harmless as the window holds their current values. A clean
    // range is 0 to 0 and must not take part in the minimum.
    file.DirtyStart = clean ? offset : std::min(file.DirtyStart, offset);
    file.DirtyEnd = clean ? offset + length : std::max(file.DirtyEnd, offset + length);
    file.Size = std::max(file.Size, position + static_cast<int64_t>(length));
    return DosStatus::Ok;
}

int16_t TruncateDisk(DiskFile& file, int64_t position) {
    int16_t status = ClaimWindow(file);
    // Unwritten bytes before position must survive the cut, so they go to the host first. The
    // window is then dropped, as it may hold bytes past the new end.
    if (status == DosStatus::Ok) status = WriteBack(file);
    if (status != DosStatus::Ok) return status;
    DropWindow(file);
    if (ftruncate(file.Fd, position) != 0) return StatusFromHostError(errno, HostCall::Write);
    file.Size = position;
    return DosStatus::Ok;
}

int16_t DiskSize(DiskFile& file, int64_t& size) {
    int16_t status = ClaimWindow(file);
    // Includes appended bytes not yet written to the host; set even when the claim reports an
    // error.
    size = file.Size;
    return status;
}

int16_t CloseDisk(DiskFile& file) {
    int16_t status = DosStatus::Ok;
    // There is no claim when opening failed before the file was linked; then only the descriptor
    // is closed.
    if (file.Claim != nullptr) {
        if (file.Claim->Holder == &file) {
            status = WriteBack(file);
            // Other opens may share the claim and would otherwise follow a pointer to a closed
            // file.
            file.Claim->Holder = nullptr;
        }
        Unlink(file);
        file.Claim.reset();
    }
    if (close(file.Fd) != 0)
        status = FirstFailure(status, StatusFromHostError(errno, HostCall::Write));
    // Tells the destructor that nothing is left to close, even when close reported an error.
    file.Fd = -1;
    return status;
}

// The host's size lags behind while appended bytes wait in a window. Only the holder's size is
// current, so other opens of the file are passed over; without a holder the host's figure stands.
int64_t SeenFileSize(const struct stat& info) {
    for (DiskFile* open = OpenDiskFiles; open != nullptr; open = open->Next) {
        if (open->Device == info.st_dev && open->Inode == info.st_ino &&
            open->Claim->Holder == open) {
            return open->Size;
        }
    }
    return info.st_size;
}

}  // namespace platform
