// FAT disk images, served by mtools: where the file system lies in an
// image (a bare floppy or hard-disk volume, or a partition of an MBR disk),
// its check with fsck.fat, copying its files out, and reading one file
// inside it. The images themselves are only read here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/images/host_command.h"

namespace tb::platform {

// A place in a disk image as the user writes it: "FILE.img", "FILE.img@2"
// (partition 2 of an MBR disk), optionally followed by "::" and a path
// inside the image, "FILE.img::\DATA\1989" (either slash).
struct ImagePlace {
    std::string File;
    int Partition = 0;                // 1-4; 0: a bare volume, or the first FAT partition
    std::vector<std::string> Inside;  // the names from the image's root down
};

// True when text has that form and its FILE part is an existing regular
// file (so a directory's path is never taken for an image).
bool ParseImagePlace(std::string_view text, ImagePlace& place);

// The FAT file system inside an image file.
struct DiskImage {
    std::string File;
    uint64_t Offset = 0;  // bytes from the file's start
    uint64_t Size = 0;    // bytes; 0: to the file's end
};

// Finds the file system: empty, or why the file holds none that can be used.
std::string LocateFileSystem(const ImagePlace& place, DiskImage& image);

// Runs the mtools command (mcopy, mdel, mren, mmd, mrd, mattrib, mdir) on
// the image: "-i IMAGE" goes before args.
HostCommandResult RunMtools(const std::string& command, const DiskImage& image,
                            const std::vector<std::string>& args);

// The bytes free in the file system, as mdir counts them; -1 when it does
// not say.
int64_t FreeBytesInImage(const DiskImage& image);

// "fsck.fat -n" on the file system (a partition is checked on a copy of
// its bytes in scratchDir): empty when it passes, else what it reports.
std::string CheckFileSystem(const DiskImage& image, const std::string& scratchDir);

// Copies every file and directory of the image into dir, which exists and
// is empty: names as the FAT directory holds them (the long name where one
// is kept), modification times kept, read-only files without write
// permission; attributes holds the attribute letters (R, H, S) of each
// entry that has any, by its path below the root ("DATA/TB.PH1").
// Empty, or what failed.
std::string ExtractImage(const DiskImage& image, const std::string& dir,
                         std::vector<std::pair<std::string, std::string>>& attributes);

// Copies length bytes of the file from, from offset on, into the file to
// (created or emptied, mode 0600), unsynced. 0 or an errno value.
int CopyFileBytes(const std::string& from, uint64_t offset, uint64_t length, const std::string& to);

// mtools's name of a path inside the image: "::/DATA/1989".
std::string ImagePath(std::string_view relative);

// True when text names a place inside an image, "FILE.img::\DATA\X.FIL".
bool NamesFileInImage(std::string_view text);

// Reads the file that text names inside an image
// ("FILE.img::\DATA\1989\CONTROL.FIL", "HD.img@1::/DATA/TB.RMD"): true
// with its bytes, else false with what went wrong.
bool ReadImageFile(std::string_view text, std::vector<uint8_t>& bytes, std::string& error);

}  // namespace tb::platform
