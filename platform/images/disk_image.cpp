/*
 * Finds the FAT file system in a disk image, which fills the file or lies in one of four
 * partitions, and works on it by running mtools and fsck.fat. ParseImagePlace turns text into a
 * file, a partition and names inside; LocateFileSystem turns that into a byte offset and size, the
 * DiskImage that the commands are run on. Functions that return a std::string for their outcome
 * give an empty one on success and the error text otherwise.
 */
#include "platform/images/disk_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tb::platform {

namespace {

constexpr size_t SectorSize = 512;
constexpr const char* InsideMark = "::";

using Sector = std::array<uint8_t, SectorSize>;

// Put together byte by byte, low byte first, whatever the host's byte order or the alignment: 00
// 02 gives 512.
uint32_t Le16(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0] | bytes[1] << 8);
}
uint32_t Le32(const uint8_t* bytes) {
    return Le16(bytes) | Le16(bytes + 2) << 16;
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A short read counts as a failure, so a file that ends before offset + 512 has no such sector.
bool ReadSector(const std::string& file, uint64_t offset, Sector& sector) {
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ssize_t got = pread(fd, sector.data(), sector.size(), static_cast<off_t>(offset));
    close(fd);
    return got == static_cast<ssize_t>(sector.size());
}

bool IsPowerOfTwo(uint32_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

// A FAT boot sector: a jump, then a parameter block of sane values.
bool IsFatBootSector(const Sector& sector) {
    const bool jump = (sector[0] == 0xEB && sector[2] == 0x90) || sector[0] == 0xE9;
    // The fields tested are bytes per sector at 11, sectors per cluster at 13, reserved sectors at
    // 14 and the number of FATs at 16. The closing 55 AA mark is not asked for.
    const uint32_t bytesPerSector = Le16(&sector[11]);
    return jump && bytesPerSector >= 512 && bytesPerSector <= 4096 &&
           IsPowerOfTwo(bytesPerSector) && IsPowerOfTwo(sector[13]) && Le16(&sector[14]) >= 1 &&
           sector[16] >= 1 && sector[16] <= 2;
}

// The partition types of FAT12, FAT16 and FAT32 volumes, hidden ones too.
bool IsFatPartitionType(uint8_t type) {
    // The mask clears bit 0x10, which marks a hidden volume: 0x16 is tested as 0x06, 0x1C as 0x0C.
    switch (type & 0xEF) {
        case 0x01:
        case 0x04:
        case 0x06:
        case 0x0B:
        case 0x0C:
        case 0x0E:
            return true;
        default:
            return false;
    }
}

// Start and Sectors count sectors of 512 bytes. They are 64 bits wide so that turning them into
// bytes does not overflow: 0x800000 sectors are already 4 GiB.
struct PartitionEntry {
    uint8_t Type;
    uint64_t Start;
    uint64_t Sectors;
};

PartitionEntry EntryOf(const Sector& mbr, int index) {
    // The four entries of 16 bytes begin at 446; the last, index 3, begins at 494 and ends right
    // before the mark at 510.
    const uint8_t* entry = &mbr[446 + 16 * index];
    return {entry[4], Le32(entry + 8), Le32(entry + 12)};
}

bool HasPartitionTable(const Sector& sector) {
    return sector[510] == 0x55 && sector[511] == 0xAA;
}

// Takes either slash and resolves dots: "\DIR\.\SUB\..\F.TXT" gives DIR and F.TXT. Empty names are
// dropped, and ".." at the root stays at the root.
std::vector<std::string> SplitInside(std::string_view text) {
    std::vector<std::string> names;
    size_t start = 0;
    // start may equal the size, after a closing slash or for empty text; that round finds an empty
    // name and ends the loop.
    while (start <= text.size()) {
        size_t end = text.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view name = text.substr(start, end - start);
        if (name == "..") {
            if (!names.empty()) names.pop_back();
        } else if (!name.empty() && name != ".") {
            names.emplace_back(name);
        }
        start = end + 1;
    }
    return names;
}

// Makes one line of a command's report: "a\nb\nc" with count 2 gives "a; b".
std::string FirstLines(const std::string& text, size_t count) {
    std::string lines;
    size_t start = 0;
    for (size_t line = 0; line < count && start < text.size(); ++line) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (!lines.empty()) lines += "; ";
        lines += text.substr(start, end - start);
        start = end + 1;
    }
    return lines;
}

}  // namespace

// Returns 0 or an errno value. An existing target is emptied first, and a failed copy leaves what
// was written so far.
int CopyFileBytes(const std::string& from, uint64_t offset, uint64_t length,
                  const std::string& to) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int error = out < 0 ? errno : 0;
    auto inAt = static_cast<off_t>(offset);
    while (error == 0 && length > 0) {
        // The call moves inAt and the position of out itself, and may copy less than asked, so the
        // loop goes on with the rest.
        ssize_t moved = copy_file_range(in, &inAt, out, nullptr, length, 0);
        // Nothing moved means the source ended before length bytes were copied; without an error
        // here the loop would never end.
        if (moved <= 0) error = moved == 0 ? EIO : errno;
        if (moved > 0) length -= static_cast<uint64_t>(moved);
    }
    if (out >= 0) close(out);
    close(in);
    return error;
}

namespace {

// mtools reads the host's drive settings of /etc/mtools.conf and checks
// the geometry of a floppy against them; an image is taken as it is.
void QuietMtools() {
    setenv("MTOOLS_SKIP_CHECK", "1", 1);
}

// The attribute letters (R, H, S) mtools shows for each entry that has any.
std::vector<std::pair<std::string, std::string>> ImageAttributes(const DiskImage& image) {
    // The listing covers all directories of the image. Output without a "::/" line gives no
    // attributes.
    HostCommandResult result = RunMtools("mattrib", image, {"-/", "::"});
    std::vector<std::pair<std::string, std::string>> attributes;
    // Each line: the attribute letters in fixed columns, then "::/PATH".
    size_t start = 0;
    while (start < result.Output.size()) {
        size_t end = result.Output.find('\n', start);
        if (end == std::string::npos) end = result.Output.size();
        std::string_view line(result.Output.data() + start, end - start);
        start = end + 1;
        size_t path = line.find("::/");
        if (path == std::string_view::npos) continue;
        std::string letters;
        // Only the columns before the path are searched, so an R in a file's name does not count.
        // A line with A and R before "::/DIR/F.TXT" gives "DIR/F.TXT" with "R".
        for (char ch : line.substr(0, path)) {
            if (ch == 'R' || ch == 'H' || ch == 'S') letters += ch;
        }
        if (!letters.empty()) attributes.emplace_back(std::string(line.substr(path + 3)), letters);
    }
    return attributes;
}

}  // namespace

// "disk.img@2::\DIR" gives the file disk.img, partition 2 and the name DIR. Without "@" and a
// digit Partition keeps its default. place is written only on success.
bool ParseImagePlace(std::string_view text, ImagePlace& place) {
    ImagePlace parsed;
    size_t mark = text.find(InsideMark);
    std::string_view file = text.substr(0, mark);
    if (mark != std::string_view::npos) parsed.Inside = SplitInside(text.substr(mark + 2));
    size_t at = file.rfind('@');
    // Just one digit from 1 to 4 may follow the last "@". A regular file whose name really ends in
    // "@2" is taken as that file, not as a partition.
    if (at != std::string_view::npos && at + 2 == file.size() && file[at + 1] >= '1' &&
        file[at + 1] <= '4' && !IsRegularFile(std::string(file))) {
        parsed.Partition = file[at + 1] - '0';
        file = file.substr(0, at);
    }
    parsed.File = std::string(file);
    if (parsed.File.empty() || !IsRegularFile(parsed.File)) return false;
    place = std::move(parsed);
    return true;
}

std::string LocateFileSystem(const ImagePlace& place, DiskImage& image) {
    image = DiskImage{place.File, 0, 0};
    Sector sector{};
    if (!ReadSector(place.File, 0, sector)) {
        return place.File + " is too short for a disk image, or cannot be read";
    }
    // Tried before the partition table, because a FAT boot sector usually ends in the same 55 AA
    // mark. Offset and Size then stay 0, which stands for the whole file. A partition asked for by
    // number skips this.
    if (place.Partition == 0 && IsFatBootSector(sector)) return {};
    if (!HasPartitionTable(sector)) {
        return place.File +
               " holds no FAT file system (FAT12, FAT16 or FAT32) and no partition table";
    }
    for (int index = 0; index < 4; ++index) {
        PartitionEntry entry = EntryOf(sector, index);
        // Without a number the first entry of a FAT type is taken. With one the type is not
        // compared; the boot sector found there decides.
        const bool wanted =
            place.Partition != 0 ? index + 1 == place.Partition : IsFatPartitionType(entry.Type);
        if (!wanted) continue;
        // Only a partition asked for by number gets here with type 0, since 0 is no FAT type.
        if (entry.Type == 0) {
            return place.File + " has no partition " + std::to_string(place.Partition);
        }
        image.Offset = entry.Start * SectorSize;
        image.Size = entry.Sectors * SectorSize;
        Sector boot{};
        if (!ReadSector(place.File, image.Offset, boot) || !IsFatBootSector(boot)) {
            return "partition " + std::to_string(index + 1) + " of " + place.File +
                   " holds no FAT file system (FAT12, FAT16 or FAT32)";
        }
        return {};
    }
    return place.File + " has no FAT partition (FAT12, FAT16 or FAT32)";
}

HostCommandResult RunMtools(const std::string& command, const DiskImage& image,
                            const std::vector<std::string>& args) {
    QuietMtools();
    // mtools takes a byte offset after "@@": a partition starting at sector 2048 gives
    // "disk.img@@1048576".
    std::vector<std::string> argv = {
        command, "-i",
        image.Offset == 0 ? image.File : image.File + "@@" + std::to_string(image.Offset)};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunHostCommand(argv);
}

// Reads the figure from the closing line of mdir's listing; -1 when the command fails or shows no
// such figure.
int64_t FreeBytesInImage(const DiskImage& image) {
    const HostCommandResult listed = RunMtools("mdir", image, {"-a", "::/"});
    const size_t at = listed.Output.find(" bytes free");
    if (listed.ExitCode != 0 || at == std::string::npos) return -1;
    // The figure before it, its digits grouped by blanks: "1 213 952".
    const size_t start = listed.Output.find_last_not_of("0123456789 ", at - 1);
    // Stays -1 until the first digit, which tells a full image (0) from a missing figure. Blanks
    // are passed over, so "1 213 952" gives 1213952.
    int64_t bytes = -1;
    for (size_t i = start == std::string::npos ? 0 : start + 1; i < at; ++i) {
        const char ch = listed.Output[i];
        if (ch >= '0' && ch <= '9') bytes = (bytes < 0 ? 0 : bytes * 10) + (ch - '0');
    }
    return bytes;
}

std::string CheckFileSystem(const DiskImage& image, const std::string& scratchDir) {
    std::string checked = image.File;
    // fsck.fat expects the file system at the start of the file, so a partition is first copied
    // out; an image without an offset is checked in place, and -n changes nothing in it.
    if (image.Offset != 0) {
        checked = scratchDir + "/partition.img";
        if (int error = CopyFileBytes(image.File, image.Offset, image.Size, checked); error != 0) {
            return "cannot copy the partition for its check: " + std::string(std::strerror(error));
        }
    }
    HostCommandResult result = RunHostCommand({"fsck.fat", "-n", checked});
    // Removed before the result is looked at, so that none of the returns below leaves the copy
    // behind.
    if (checked != image.File) unlink(checked.c_str());
    if (result.ExitCode == 0) return {};
    if (result.ExitCode < 0) return "fsck.fat cannot be run (install dosfstools)";
    // The first line is the program's name and version.
    std::string report = result.Output + result.Errors;
    size_t firstEnd = report.find('\n');
    // Without this the name and version would take one of the three lines the message has room
    // for.
    if (report.starts_with("fsck.fat") && firstEnd != std::string::npos)
        report.erase(0, firstEnd + 1);
    return "fsck.fat -n finds it damaged: " + FirstLines(report, 3);
}

std::string ExtractImage(const DiskImage& image, const std::string& dir,
                         std::vector<std::pair<std::string, std::string>>& attributes) {
    // Copies the whole tree (-s), keeps modification times (-m) and overwrites without asking
    // (-n), as nobody is there to answer.
    HostCommandResult result = RunMtools("mcopy", image, {"-s", "-m", "-n", "::*", dir + "/"});
    // An image without files has nothing that "*" matches.
    const bool empty = result.Errors.find("\"::*\" not found") != std::string::npos;
    if (result.ExitCode < 0) return "mcopy cannot be run (install mtools)";
    if (result.ExitCode != 0 && !empty)
        return "mcopy cannot read it: " + FirstLines(result.Errors, 2);
    // Read from the image, since host files have no place for H and S; the caller gets all the
    // letters, and only R is carried over to the host here.
    attributes = ImageAttributes(image);
    for (const auto& [path, letters] : attributes) {
        if (letters.find('R') == std::string::npos) continue;
        const std::string host = dir + "/" + path;
        struct stat info {};
        // Clears every write bit, 0644 becoming 0444. Directories marked R are left alone: without
        // write permission they would take no new files.
        if (stat(host.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            chmod(host.c_str(), info.st_mode & ~static_cast<mode_t>(0222));
    }
    return {};
}

std::string ImagePath(std::string_view relative) {
    return "::/" + std::string(relative);
}

// The mark is looked for first, so a path without "::" is answered without asking the host about
// any file.
bool NamesFileInImage(std::string_view text) {
    ImagePlace place;
    return text.find(InsideMark) != std::string_view::npos && ParseImagePlace(text, place);
}

// bytes changes only on success, and error is then empty.
bool ReadImageFile(std::string_view text, std::vector<uint8_t>& bytes, std::string& error) {
    ImagePlace place;
    if (!ParseImagePlace(text, place) || place.Inside.empty()) {
        error = std::string(text) + " names no file inside a disk image (FILE.img::\\DIR\\NAME)";
        return false;
    }
    DiskImage image;
    error = LocateFileSystem(place, image);
    if (!error.empty()) return false;
    std::string inside;
    // Joined with "/" as mtools expects: DIR and NAME become "DIR/NAME", and ImagePath makes that
    // "::/DIR/NAME".
    for (const std::string& name : place.Inside) inside += (inside.empty() ? "" : "/") + name;
    // The target "-" makes mcopy write the file to its standard output, so no temporary file is
    // needed.
    HostCommandResult result = RunMtools("mcopy", image, {"-n", ImagePath(inside), "-"});
    if (result.ExitCode != 0) {
        error = result.ExitCode < 0 ? "mcopy cannot be run (install mtools)"
                                    : std::string(text) + ": " + FirstLines(result.Errors, 1);
        return false;
    }
    bytes.assign(result.Output.begin(), result.Output.end());
    return true;
}

}  // namespace tb::platform
