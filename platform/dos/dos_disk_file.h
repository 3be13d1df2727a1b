// Inside the DOS layer: an open host file seen through a read window and a
// write buffer of up to 64 KiB each, so that reading and writing record
// after record costs about one system call per 256 KiB read and per 64 KiB
// written, also when a file is read ahead of where it is written (records
// shifted down in place).
//
// The read window holds bytes [ReadStart, ReadStart + ReadLength) of the
// file as the program sees it, at ReadBytes. It lies in the read buffer,
// which holds [AheadStart, AheadStart + AheadLength), up to 256 KiB read
// ahead, so that most windows are set up without a host call. The write
// buffer holds the bytes [WriteStart, WriteStart + WriteLength) that were
// written and have not reached the host yet; a write that the read buffer
// covers is copied into both. Size is the file's size as the program sees
// it, HostSize what the host holds. The window moves, and writes go to the
// host, at the same operations as with a read buffer of 64 KiB, so that a
// full disk fails the same operation. When two open files name the same
// host file, only one of them holds buffers at a time: the other writes
// back and lets go before the first goes on, so each sees what the other
// wrote.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

namespace tb::platform {

// What the read window and the write buffer hold at most, at least the
// largest record.
constexpr size_t DiskBufferCapacity = 64 * 1024;
// What the read buffer holds at most.
constexpr size_t ReadAheadCapacity = 256 * 1024;

struct DiskFile;

// Which of the open files on one host file holds the buffers.
struct BufferClaim {
    DiskFile* Holder = nullptr;
};

struct DiskFile {
    int Fd = -1;
    dev_t Device = 0;
    ino_t Inode = 0;
    std::shared_ptr<BufferClaim> Claim;
    int64_t Size = 0;
    int64_t HostSize = 0;
    std::unique_ptr<uint8_t[]> ReadBuffer;  // allocated at the first read
    int64_t AheadStart = 0;
    size_t AheadLength = 0;
    int64_t ReadStart = 0;
    size_t ReadLength = 0;
    const uint8_t* ReadBytes = nullptr;
    std::unique_ptr<uint8_t[]> WriteBuffer;  // allocated at the first write
    int64_t WriteStart = 0;
    size_t WriteLength = 0;
    // All open disk files, to find those on one host file and to write
    // them back when the process ends.
    DiskFile* Previous = nullptr;
    DiskFile* Next = nullptr;

    DiskFile() = default;
    ~DiskFile();
    DiskFile(const DiskFile&) = delete;
    DiskFile& operator=(const DiskFile&) = delete;
};

// Opens the host file at path (flags as for open(2), without O_TRUNC; mode
// for a file O_CREAT makes); empty makes it empty once the others on it
// have written back.
int16_t OpenDiskFile(DiskFile& file, const std::string& path, int flags, mode_t mode, bool empty);
int16_t ReadDisk(DiskFile& file, int64_t position, void* data, size_t length);
int16_t WriteDisk(DiskFile& file, int64_t position, const void* data, size_t length);
// ReadDisk and WriteDisk in their commonest case, in line for the record
// transfers: the file holds the buffers, and the read window holds the bytes
// to read, or the write buffer takes the bytes to write without a gap and
// the read buffer holds none of them. They need no host call and cannot
// fail. Null, having changed nothing, in every other case, which ReadDisk
// and WriteDisk handle.
//
// Where the bytes [position, position + length) are to be read from.
inline const uint8_t* BufferedBytesToRead(const DiskFile& file, int64_t position, size_t length) {
    // Unsigned, so that a position before the buffer is far beyond it.
    const uint64_t offset = static_cast<uint64_t>(position - file.ReadStart);
    if (file.Claim->Holder != &file || offset > file.ReadLength ||
        length > file.ReadLength - offset)
        return nullptr;
    return file.ReadBytes + offset;
}

// Where the bytes to write at position go; the file counts them as written,
// and the caller copies them there before anything else touches the file.
inline uint8_t* BufferedBytesToWrite(DiskFile& file, int64_t position, size_t length) {
    const uint64_t offset = static_cast<uint64_t>(position - file.WriteStart);
    const int64_t end = position + static_cast<int64_t>(length);
    if (file.Claim->Holder != &file || file.WriteLength == 0 || offset > file.WriteLength ||
        length > DiskBufferCapacity - offset ||
        (position < file.AheadStart + static_cast<int64_t>(file.AheadLength) &&
         file.AheadStart < end))
        return nullptr;
    file.WriteLength = std::max<size_t>(file.WriteLength, offset + length);
    file.Size = std::max(file.Size, end);
    return file.WriteBuffer.get() + offset;
}

int16_t TruncateDisk(DiskFile& file, int64_t position);
int16_t DiskSize(DiskFile& file, int64_t& size);
int16_t CloseDisk(DiskFile& file);

// What every open file holds goes to the host, as DOS would have written
// it already; done when the process ends.
void WriteBackOpenFiles();

// The size of a host file as the program sees it: its size on the host,
// or what an open file that holds the buffers on it says.
int64_t SeenFileSize(const struct stat& info);

// The host transfers (pread and pwrite calls) made since the start, for
// tests and measurements.
struct DiskTransferCounts {
    uint64_t Reads = 0;
    uint64_t Writes = 0;
};
DiskTransferCounts DiskTransfers();

}  // namespace tb::platform
