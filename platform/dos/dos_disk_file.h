// Inside the DOS layer: an open host file seen through two buffers of up to
// 64 KiB each, so that reading and writing record after record costs about
// one system call per 64 KiB, also when a file is read ahead of where it is
// written (records shifted down in place).
//
// The read buffer holds bytes [ReadStart, ReadStart + ReadLength) of the
// file as the program sees it. The write buffer holds the bytes [WriteStart,
// WriteStart + WriteLength) that were written and have not reached the host
// yet; a write that the read buffer covers is copied into both. Size is the
// file's size as the program sees it, HostSize what the host holds. When two
// open files name the same host file, only one of them holds buffers at a
// time: the other writes back and lets go before the first goes on, so each
// sees what the other wrote.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

namespace tb::platform {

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
    int64_t ReadStart = 0;
    size_t ReadLength = 0;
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

// Opens the host file at path (flags as for open(2), without O_TRUNC);
// empty makes it empty once the others on it have written back.
int16_t OpenDiskFile(DiskFile& file, const std::string& path, int flags, bool empty);
int16_t ReadDisk(DiskFile& file, int64_t position, void* data, size_t length);
int16_t WriteDisk(DiskFile& file, int64_t position, const void* data, size_t length);
// ReadDisk and WriteDisk where they need no host call and cannot fail: the
// file holds the buffers and they cover the bytes (for a write, the write
// buffer takes them without a gap). False, having changed nothing, otherwise.
bool ReadBuffered(DiskFile& file, int64_t position, void* data, size_t length);
bool WriteBuffered(DiskFile& file, int64_t position, const void* data, size_t length);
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
