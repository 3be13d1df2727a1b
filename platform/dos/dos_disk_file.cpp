/*
 * Reads and writes open host files by byte position, through buffers that spare small records a
 * host call each. ReadDisk, WriteDisk, TruncateDisk and DiskSize start with ClaimBuffers, which
 * makes the file the buffer holder among the open files on the same device and inode. Written
 * bytes wait in the write buffer until WriteBack hands them over: at a write that does not fit, a
 * read that needs them on the host, a change of holder, a truncation, a close or the end of the
 * process. The open files form a linked list, in which OpenDiskFile looks for a file whose claim
 * it must share.
 */
#include "platform/dos/dos_disk_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/dos/dos_status.h"

namespace tb::platform {

namespace {

// Head of the list of open files. The neighbours and the claim keep a file's address, so a
// DiskFile must stay where it is while it is open.
DiskFile* OpenDiskFiles = nullptr;
DiskTransferCounts Transfers;

int16_t FirstFailure(int16_t first, int16_t second) {
    return first != DosStatus::Ok ? first : second;
}

// Forgets the buffered bytes without writing them, so a caller that still needs them on the host
// runs WriteBack first. The memory stays allocated; the zero lengths mark it as empty.
void DropBuffers(DiskFile& file) {
    file.AheadStart = 0;
    file.AheadLength = 0;
    file.ReadStart = 0;
    file.ReadLength = 0;
    file.WriteStart = 0;
    file.WriteLength = 0;
}

// Re-reads the size from the host.
int16_t LoadSize(DiskFile& file) {
    struct stat info;
    if (fstat(file.Fd, &info) != 0) return StatusFromHostError(errno, HostCall::Read);
    file.Size = file.HostSize = info.st_size;
    return DosStatus::Ok;
}

int64_t WriteEnd(const DiskFile& file) {
    return file.WriteStart + static_cast<int64_t>(file.WriteLength);
}

// Hands the write buffer to the host. After a failure both buffers are
// dropped and the size is the host's again.
int16_t WriteBack(DiskFile& file) {
    if (file.WriteLength == 0) return DosStatus::Ok;
    const uint8_t* data = file.WriteBuffer.get();
    size_t left = file.WriteLength;
    off_t position = file.WriteStart;
    while (left > 0) {
        ++Transfers.Writes;
        // pwrite may take fewer bytes than asked, so the loop goes on from where it stopped. A
        // result of 0 sets no errno and is treated as a full disk.
        ssize_t written = pwrite(file.Fd, data, left, position);
        if (written <= 0) {
            // The status is taken before LoadSize, whose fstat could overwrite errno.
            int16_t status = StatusFromHostError(written < 0 ? errno : ENOSPC, HostCall::Write);
            DropBuffers(file);
            LoadSize(file);
            return status;
        }
        data += written;
        left -= static_cast<size_t>(written);
        position += written;
    }
    // The larger of the two, since rewriting bytes in the middle does not lengthen the file.
    file.HostSize = std::max(file.HostSize, WriteEnd(file));
    file.WriteLength = 0;
    return DosStatus::Ok;
}

// Makes file the holder of the buffers on its host file; the previous
// holder writes back and lets go, and file takes the size from the host.
int16_t ClaimBuffers(DiskFile& file) {
    DiskFile* holder = file.Claim->Holder;
    if (holder == &file) return DosStatus::Ok;
    int16_t status = DosStatus::Ok;
    if (holder != nullptr) {
        // The holder must write back before LoadSize below, or file would take over a size without
        // the holder's last records. If this fails, the status goes to the operation that made the
        // claim, not to the holder.
        status = WriteBack(*holder);
        DropBuffers(*holder);
    }
    // The claim passes on even after a failure: the old holder's buffers are empty by now, so the
    // next operation on file can go on.
    file.Claim->Holder = &file;
    return FirstFailure(status, LoadSize(file));
}

bool Covers(int64_t start, size_t length, int64_t position, size_t wanted) {
    return position >= start &&
           position + static_cast<int64_t>(wanted) <= start + static_cast<int64_t>(length);
}

// Ranges that only touch do not overlap: bytes 0 to 9 and a range that starts at 10 give false.
bool Overlaps(int64_t start, size_t length, int64_t position, size_t wanted) {
    return position < start + static_cast<int64_t>(length) &&
           start < position + static_cast<int64_t>(wanted);
}

// Moves the read window to position. Where the bytes it is to hold are not
// all on the host yet, the write buffer goes first. The read buffer gives
// them where it holds them all; else it is filled anew from position, with
// the bytes past the window only as far as the host holds them already and
// the write buffer does not.
int16_t FillReadBuffer(DiskFile& file, int64_t position) {
    // At most 64 KiB and not past the end: with a Size of 300 KiB, a window at 256 KiB is 44 KiB
    // long.
    const size_t wanted = static_cast<size_t>(
        std::min<int64_t>(static_cast<int64_t>(DiskBufferCapacity), file.Size - position));
    // The second test covers a gap. With 100 bytes on the host and a buffered write at 200000, a
    // window at 100000 ends at 165536: it does not meet the write buffer, but the host can give
    // its bytes only after the write has extended the file.
    if (file.WriteLength > 0 && (Overlaps(file.WriteStart, file.WriteLength, position, wanted) ||
                                 position + static_cast<int64_t>(wanted) > file.HostSize)) {
        int16_t status = WriteBack(file);
        if (status != DosStatus::Ok) return status;
    }
    int error = 0;
    if (!Covers(file.AheadStart, file.AheadLength, position, wanted)) {
        const int64_t windowEnd = position + static_cast<int64_t>(wanted);
        // For a file of 300 KiB, all on the host, a first read at 0 fetches up to 256 KiB. Windows
        // that lie within those bytes then need no pread.
        int64_t end = std::min(position + static_cast<int64_t>(ReadAheadCapacity), file.Size);
        end = std::max(windowEnd, std::min(end, file.HostSize));
        // From WriteStart on, the host still has the old bytes. Reading ahead stops there, so that
        // the read buffer does not pick up outdated data.
        if (file.WriteLength > 0 && file.WriteStart >= windowEnd)
            end = std::min(end, file.WriteStart);
        if (file.ReadBuffer == nullptr)
            file.ReadBuffer = std::make_unique_for_overwrite<uint8_t[]>(ReadAheadCapacity);
        file.AheadStart = position;
        file.AheadLength = 0;
        const size_t ahead = static_cast<size_t>(end - position);
        while (file.AheadLength < ahead) {
            ++Transfers.Reads;
            ssize_t got =
                pread(file.Fd, file.ReadBuffer.get() + file.AheadLength, ahead - file.AheadLength,
                      position + static_cast<off_t>(file.AheadLength));
            // A result of 0 means the host file ends earlier than expected. It is no error here;
            // the window just comes out shorter, and ReadDisk finds that it does not cover the
            // request.
            if (got <= 0) {
                if (got < 0) error = errno;
                break;
            }
            file.AheadLength += static_cast<size_t>(got);
        }
    }
    file.ReadStart = position;
    file.ReadLength = std::min(
        wanted,
        static_cast<size_t>(file.AheadStart + static_cast<int64_t>(file.AheadLength) - position));
    file.ReadBytes = file.ReadBuffer.get() + (position - file.AheadStart);
    return StatusFromHostError(error, HostCall::Read);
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

// Compares device and inode rather than paths, so two names for one host file are recognized as
// the same.
DiskFile* FindOpen(dev_t device, ino_t inode, const DiskFile* besides) {
    for (DiskFile* open = OpenDiskFiles; open != nullptr; open = open->Next) {
        if (open != besides && open->Device == device && open->Inode == inode) return open;
    }
    return nullptr;
}

}  // namespace

void WriteBackOpenFiles() {
    for (DiskFile* open = OpenDiskFiles; open != nullptr; open = open->Next) {
        // A file that lost the claim wrote back at that moment, so unwritten bytes can be found
        // only in a holder.
        if (open->Claim->Holder == open) WriteBack(*open);
    }
}

// The status of this close is lost. A caller that wants to know whether the last bytes were
// written calls CloseDisk, which sets Fd to -1 and leaves nothing to do here.
DiskFile::~DiskFile() {
    if (Fd >= 0) CloseDisk(*this);
}

int16_t OpenDiskFile(DiskFile& file, const std::string& path, int flags, mode_t mode, bool empty) {
    // A static local is set once, so the exit handler is registered at the first open and not
    // again.
    [[maybe_unused]] static const bool writeBackAtExit = std::atexit(WriteBackOpenFiles) == 0;
    file.Fd = open(path.c_str(), flags | O_CLOEXEC, mode);
    if (file.Fd < 0) return StatusFromHostError(errno, HostCall::Name);
    struct stat info;
    if (fstat(file.Fd, &info) != 0) {
        int16_t status = StatusFromHostError(errno, HostCall::Name);
        // Claim is still null here, so CloseDisk closes the descriptor and leaves the list alone.
        CloseDisk(file);
        return status;
    }
    file.Device = info.st_dev;
    file.Inode = info.st_ino;
    DiskFile* other = FindOpen(file.Device, file.Inode, &file);
    Link(file);
    int16_t status = DosStatus::Ok;
    if (other != nullptr) {
        file.Claim = other->Claim;
        // Makes the other file write back before the size is read, so that file starts with the
        // size the program has reached and not the older one on the host.
        status = ClaimBuffers(file);
    } else {
        // The only open file on it: the size just read is the host's.
        file.Claim = std::make_shared<BufferClaim>();
        file.Claim->Holder = &file;
        file.Size = file.HostSize = info.st_size;
    }
    if (status == DosStatus::Ok && empty && file.Size > 0) status = TruncateDisk(file, 0);
    if (status != DosStatus::Ok) CloseDisk(file);
    return status;
}

namespace {

// The bytes the buffers hold at position, or null.
const uint8_t* BufferedBytes(const DiskFile& file, int64_t position, size_t length) {
    // The order of the two checks does not matter for the result: a write that touches the read
    // buffer is copied into it too, so both hold the same bytes.
    if (Covers(file.ReadStart, file.ReadLength, position, length))
        return file.ReadBytes + (position - file.ReadStart);
    if (Covers(file.WriteStart, file.WriteLength, position, length))
        return file.WriteBuffer.get() + (position - file.WriteStart);
    return nullptr;
}

// The write buffer grows only without a gap, so that all it holds is known.
bool FitsWriteBuffer(const DiskFile& file, int64_t position, size_t length) {
    return file.WriteLength > 0 && position >= file.WriteStart && position <= WriteEnd(file) &&
           position + static_cast<int64_t>(length) <=
               file.WriteStart + static_cast<int64_t>(DiskBufferCapacity);
}

void StoreInWriteBuffer(DiskFile& file, int64_t position, const void* data, size_t length) {
    const size_t offset = static_cast<size_t>(position - file.WriteStart);
    std::memcpy(file.WriteBuffer.get() + offset, data, length);
    file.WriteLength = std::max(file.WriteLength, offset + length);
    // What the read buffer holds of these bytes changes with them.
    if (Overlaps(file.AheadStart, file.AheadLength, position, length)) {
        // Only the common part is copied. If the read buffer holds bytes 1000 to 1499 and 200
        // bytes are written at 900, from is 1000 and to is 1100: the last 100 bytes of data go to
        // the start of the read buffer.
        const int64_t from = std::max(position, file.AheadStart);
        const int64_t to = std::min(position + static_cast<int64_t>(length),
                                    file.AheadStart + static_cast<int64_t>(file.AheadLength));
        std::memcpy(file.ReadBuffer.get() + (from - file.AheadStart),
                    static_cast<const uint8_t*>(data) + (from - position),
                    static_cast<size_t>(to - from));
    }
    file.Size = std::max(file.Size, position + static_cast<int64_t>(length));
}

}  // namespace

int16_t ReadDisk(DiskFile& file, int64_t position, void* data, size_t length) {
    int16_t status = ClaimBuffers(file);
    if (status != DosStatus::Ok) return status;
    // Checked before any copying, so a record that lies partly past the end leaves data untouched.
    if (position + static_cast<int64_t>(length) > file.Size) return DosStatus::ReadPastEnd;
    const uint8_t* source = BufferedBytes(file, position, length);
    if (source == nullptr) {
        status = FillReadBuffer(file, position);
        if (status != DosStatus::Ok) return status;
        // The host file has shrunk behind our back.
        if (!Covers(file.ReadStart, file.ReadLength, position, length))
            return DosStatus::ReadPastEnd;
        source = file.ReadBytes;
    }
    std::memcpy(data, source, length);
    return DosStatus::Ok;
}

int16_t WriteDisk(DiskFile& file, int64_t position, const void* data, size_t length) {
    int16_t status = ClaimBuffers(file);
    if (status != DosStatus::Ok) return status;
    if (!FitsWriteBuffer(file, position, length)) {
        status = WriteBack(file);
        if (status != DosStatus::Ok) return status;
        if (file.WriteBuffer == nullptr) {
            file.WriteBuffer = std::make_unique_for_overwrite<uint8_t[]>(DiskBufferCapacity);
        }
        // WriteBack has left the buffer empty, so it can start anywhere, also past the end of the
        // file. Nothing here splits a write, so length must not exceed DiskBufferCapacity.
        file.WriteStart = position;
    }
    StoreInWriteBuffer(file, position, data, length);
    return DosStatus::Ok;
}

int16_t TruncateDisk(DiskFile& file, int64_t position) {
    int16_t status = ClaimBuffers(file);
    // Pending bytes below position must reach the host before the buffers are dropped. The read
    // buffer goes as well, since it may hold bytes past the new end.
    if (status == DosStatus::Ok) status = WriteBack(file);
    if (status != DosStatus::Ok) return status;
    DropBuffers(file);
    if (ftruncate(file.Fd, position) != 0) return StatusFromHostError(errno, HostCall::Write);
    file.Size = file.HostSize = position;
    return DosStatus::Ok;
}

int16_t DiskSize(DiskFile& file, int64_t& size) {
    int16_t status = ClaimBuffers(file);
    // Set even when the claim fails; the status tells whether to rely on it.
    size = file.Size;
    return status;
}

int16_t CloseDisk(DiskFile& file) {
    int16_t status = DosStatus::Ok;
    if (file.Claim != nullptr) {
        if (file.Claim->Holder == &file) {
            status = WriteBack(file);
            // With no holder left, the next operation on another open file with this claim takes
            // the buffers and reads the size from the host.
            file.Claim->Holder = nullptr;
        }
        Unlink(file);
        file.Claim.reset();
    }
    // The descriptor is closed even if the write-back failed, and the earlier failure is the one
    // returned.
    if (close(file.Fd) != 0)
        status = FirstFailure(status, StatusFromHostError(errno, HostCall::Write));
    file.Fd = -1;
    return status;
}

int64_t SeenFileSize(const struct stat& info) {
    for (DiskFile* open = OpenDiskFiles; open != nullptr; open = open->Next) {
        // Only the holder's Size counts: it includes bytes not yet written, while another open
        // file may still have the size from before it lost the claim.
        if (open->Device == info.st_dev && open->Inode == info.st_ino &&
            open->Claim->Holder == open) {
            return open->Size;
        }
    }
    return info.st_size;
}

DiskTransferCounts DiskTransfers() {
    return Transfers;
}

}  // namespace tb::platform
