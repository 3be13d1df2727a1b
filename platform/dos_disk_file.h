// Inside the DOS layer: an open host file seen through a window of up to
// 64 KiB held in memory, so that reading and writing record after record
// costs no system call per record.
//
// The window mirrors bytes [WindowStart, WindowStart + WindowLength) of the
// file as the program sees it; the dirty part of it is what has not reached
// the host yet. Size is the file's size as the program sees it. When two
// open files name the same host file, only one of them holds a window at a
// time: the other writes back and lets go before the first goes on, so
// each sees what the other wrote.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct DiskFile;

// Which of the open files on one host file holds a window.
struct WindowClaim {
    DiskFile* Holder = nullptr;
};

struct DiskFile {
    int Fd = -1;
    dev_t Device = 0;
    ino_t Inode = 0;
    std::shared_ptr<WindowClaim> Claim;
    int64_t Size = 0;
    std::vector<uint8_t> Window;
    int64_t WindowStart = 0;
    size_t WindowLength = 0;
    size_t DirtyStart = 0;
    size_t DirtyEnd = 0;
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
int16_t TruncateDisk(DiskFile& file, int64_t position);
int16_t DiskSize(DiskFile& file, int64_t& size);
int16_t CloseDisk(DiskFile& file);

// What every open file holds goes to the host, as DOS would have written
// it already; done when the process ends.
void WriteBackOpenFiles();

// The size of a host file as the program sees it: its size on the host,
// or what an open file that holds a window on it says.
int64_t SeenFileSize(const struct stat& info);

}  // namespace platform
