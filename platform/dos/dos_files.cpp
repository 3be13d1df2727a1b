// Files of fixed-size records: the watched operations on DosFile.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <unordered_map>

#include "platform/ascii_case.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_devices.h"
#include "platform/dos/dos_disk_file.h"
#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_host_listings.h"
#include "platform/dos/dos_host_paths.h"
#include "platform/dos/dos_new_file_mode.h"
#include "platform/dos/dos_open_file.h"
#include "platform/dos/dos_status.h"
#include "platform/dos/dos_unit.h"
#include "platform/journal/dos_journal.h"
#include "platform/journal/host_file_copy.h"

namespace tb::platform {

DosFile::DosFile() = default;
DosFile::~DosFile() = default;
DosFile::DosFile(DosFile&&) noexcept = default;
DosFile& DosFile::operator=(DosFile&&) noexcept = default;

void ApplyModesAtEnd() {
    for (const auto& [path, mode] : DosUnit.ModesAtEnd) {
        struct stat info;
        if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) chmod(path.c_str(), mode);
    }
    DosUnit.ModesAtEnd.clear();
}

namespace {

bool IsDevicePath(const DosPath& path) {
    return !path.Names.empty() && IsDeviceName(path.Names.back());
}

// Finds the existing host file that path names: 0 or an errno value.
int ResolveExistingFile(const DosPath& path, HostEntry& entry) {
    int error = ResolveHostPath(path, entry);
    if (error == 0 && !entry.Exists) return ENOENT;
    if (error == 0 && S_ISDIR(entry.Info.st_mode)) return EISDIR;
    return error;
}

// The key of a deleted file's mode in DosUnit.ErasedModes: its host path
// with the name in upper case, so that a file renamed into a deleted one's
// name takes its mode though the user's name was in mixed case and the
// run's is in upper case.
std::string ErasedModeKey(const std::string& path) {
    const size_t slash = path.rfind('/') + 1;
    return path.substr(0, slash) + UpperAscii(std::string_view(path).substr(slash));
}

// Gives the file at path mode for the rest of the run, and mode at its end.
// current is the mode it has, when known (07777 bits), else -1.
int KeepMode(const std::string& path, int fd, mode_t mode, int current = -1) {
    [[maybe_unused]] static const bool applyAtExit = std::atexit(ApplyModesAtEnd) == 0;
    const mode_t during = mode | S_IRUSR | S_IWUSR;
    if (during != mode) DosUnit.ModesAtEnd[path] = mode;
    if (current == static_cast<int>(during)) return 0;
    int result = fd >= 0 ? fchmod(fd, during) : chmod(path.c_str(), during);
    return result == 0 ? 0 : errno;
}

// The mode of a new file at path: the one most regular files of its
// directory have (0666 where there is none), with the owner's reading and
// writing, which the run needs; open takes the umask's bits away. Looked
// at once a directory, while it holds the user's files and not yet the
// run's own.
mode_t NewFileMode(const std::string& path) {
    const std::string directory = path.substr(0, std::max<size_t>(path.rfind('/'), 1));
    auto known = DosUnit.NewFileModes.find(directory);
    if (known != DosUnit.NewFileModes.end()) return known->second;
    const mode_t mode = CommonFileMode(directory);
    return DosUnit.NewFileModes[directory] = mode | S_IRUSR | S_IWUSR;
}

// An existing file about to be created anew, or opened for writing while
// it is a symbolic link or has other links, is replaced by a new file at
// its name (journalled as a removal): nothing is written through a link
// into a file elsewhere, whose contents stay as they were. A file written
// in place gets a copy of the contents, a created one starts empty; both
// keep the old file's mode. 0 or an errno value.
int ReplaceAtName(const HostEntry& entry, bool create) {
    struct stat own = entry.Info;
    if (!entry.OwnInfo && lstat(entry.Path.c_str(), &own) != 0) return errno;
    const nlink_t others = own.st_nlink - (JournalKeepsLink(own.st_dev, own.st_ino) ? 1 : 0);
    if (!create && !S_ISLNK(own.st_mode) && others == 1) return 0;
    int in = create ? -1 : open(entry.Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (!create && in < 0) return errno;
    const mode_t mode = entry.Info.st_mode & 07777;
    int error = JournalBeforeRemoval(entry.Path);
    if (error == 0 && unlink(entry.Path.c_str()) != 0) error = errno;
    int out = -1;
    if (error == 0) {
        out = open(entry.Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (out < 0) error = errno;
    }
    // The umask would take bits away: the mode is the old file's.
    if (error == 0) error = KeepMode(entry.Path, out, mode);
    if (error == 0 && in >= 0) error = CopyHostBytes(in, out);
    if (out >= 0 && close(out) != 0 && error == 0) error = errno;
    if (in >= 0) close(in);
    return error;
}

// Whether the name of a file about to be created anew is a symbolic link
// that leads to no regular file: to nothing (dangling), or to a directory
// or anything else. Such a link is replaced, as a link to a file is.
bool IsLinkToNoFile(const HostEntry& entry, int error) {
    const bool noFile =
        entry.Unreachable || (error == 0 && entry.Exists && !S_ISREG(entry.Info.st_mode));
    struct stat own;
    return noFile && lstat(entry.Path.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
}

// Removes the link at entry's name (journalled, so that the undo puts the
// link back), leaving what it leads to as it is: the name is then free for
// the new file. 0 or an errno value.
int RemoveLinkAtName(HostEntry& entry) {
    int error = JournalBeforeRemoval(entry.Path);
    if (error == 0 && unlink(entry.Path.c_str()) != 0) error = errno;
    if (error != 0) return error;
    NoteHostEntryRemoved(entry.Path);
    entry.Exists = false;
    entry.Unreachable = false;
    return 0;
}

int16_t GuardFirstChange(OpenFileState& host) {
    if (host.Guarded) return DosStatus::Ok;
    int error = JournalBeforeInPlaceChange(host.HostPath, host.Disk.Device, host.Disk.Inode);
    if (error != 0) return StatusFromHostError(error, HostCall::Write);
    host.Guarded = true;
    return DosStatus::Ok;
}

int16_t CloseNow(DosFile& file) {
    if (file.Mode == FileMode::Closed) return DosStatus::NotOpen;
    OpenFileState& host = *file.Host;
    int16_t status = host.IsDevice ? CloseDevice(host.Device) : CloseDisk(host.Disk);
    file.Host.reset();
    file.Mode = FileMode::Closed;
    return status;
}

int16_t OpenNow(DosFile& file, FileMode mode, bool create) {
    if (mode == FileMode::Closed) return DosStatus::InvalidAccessCode;
    if (file.Mode != FileMode::Closed) {
        int16_t status = CloseNow(file);
        if (status != DosStatus::Ok) return status;
    }
    DosPath path = ParseDosPath(file.Name);
    if (DriveRoot(path.Drive) == nullptr) return StatusFromHostError(ENODEV, HostCall::Name);
    auto host = std::make_unique<OpenFileState>();
    host->Readable = mode != FileMode::WriteOnly;
    host->Writable = mode != FileMode::ReadOnly;
    host->IsDevice = IsDevicePath(path);
    int16_t status = DosStatus::Ok;
    if (host->IsDevice) {
        // Only output goes anywhere: a device opened for reading has no host side.
        if (host->Writable) status = OpenDevice(path.Names.back(), host->Device);
    } else {
        HostEntry entry;
        int error = create ? ResolveHostPath(path, entry) : ResolveExistingFile(path, entry);
        if (create && IsLinkToNoFile(entry, error)) error = RemoveLinkAtName(entry);
        // Only a regular file is a file: a directory, a FIFO, a socket or a
        // device node is refused at once rather than opened (a FIFO would
        // wait for a writer forever).
        if (error == 0 && entry.Exists && !S_ISREG(entry.Info.st_mode)) error = EACCES;
        if (error == 0 && entry.Exists && host->Writable) error = ReplaceAtName(entry, create);
        if (error == 0 && create && !entry.Exists) error = JournalBeforeCreate(entry.Path);
        if (error != 0) return StatusFromHostError(error, HostCall::Name);
        host->Guarded = create || !host->Writable || !DosJournal.On;
        if (!host->Guarded) host->HostPath = entry.Path;
        int flags = create ? O_RDWR | O_CREAT
                           : (mode == FileMode::ReadOnly    ? O_RDONLY
                              : mode == FileMode::WriteOnly ? O_WRONLY
                                                            : O_RDWR);
        status = OpenDiskFile(host->Disk, entry.Path, flags,
                              entry.Exists ? 0666 : NewFileMode(entry.Path), create);
        if (status == DosStatus::Ok && !entry.Exists) NoteHostEntryAdded(entry.Path);
    }
    if (status != DosStatus::Ok) return status;
    file.Host = std::move(host);
    file.Mode = mode;
    return DosStatus::Ok;
}

// The checks every transfer makes first; Ok when the file may go on.
int16_t CheckOpen(const DosFile& file, bool reading, bool writing) {
    if (file.Mode == FileMode::Closed) return DosStatus::NotOpen;
    if (reading && !file.Host->Readable) return DosStatus::NotOpenForInput;
    if (writing && !file.Host->Writable) return DosStatus::NotOpenForOutput;
    return DosStatus::Ok;
}

int16_t ReadNow(DosFile& file, void* record) {
    int16_t status = CheckOpen(file, true, false);
    if (status != DosStatus::Ok) return status;
    OpenFileState& host = *file.Host;
    if (host.IsDevice) return DosStatus::ReadPastEnd;
    status = ReadDisk(host.Disk, host.Position, record, file.RecordSize);
    if (status == DosStatus::Ok) host.Position += file.RecordSize;
    return status;
}

int16_t WriteNow(DosFile& file, const void* record) {
    int16_t status = CheckOpen(file, false, true);
    if (status != DosStatus::Ok) return status;
    OpenFileState& host = *file.Host;
    status = GuardFirstChange(host);
    if (status != DosStatus::Ok) return status;
    status = host.IsDevice ? WriteDevice(host.Device, record, file.RecordSize)
                           : WriteDisk(host.Disk, host.Position, record, file.RecordSize);
    if (status == DosStatus::Ok) host.Position += file.RecordSize;
    return status;
}

int16_t SeekNow(DosFile& file, int32_t record) {
    int16_t status = CheckOpen(file, false, false);
    if (status != DosStatus::Ok) return status;
    if (record < 0) return DosStatus::NegativeSeek;
    file.Host->Position = int64_t{record} * file.RecordSize;
    return DosStatus::Ok;
}

int16_t TruncateNow(DosFile& file) {
    int16_t status = CheckOpen(file, false, true);
    if (status != DosStatus::Ok || file.Host->IsDevice) return status;
    status = GuardFirstChange(*file.Host);
    if (status != DosStatus::Ok) return status;
    return TruncateDisk(file.Host->Disk, file.Host->Position);
}

int16_t SizeNow(DosFile& file, int32_t& records) {
    int16_t status = CheckOpen(file, false, false);
    if (status != DosStatus::Ok) return status;
    int64_t bytes = 0;
    if (!file.Host->IsDevice) status = DiskSize(file.Host->Disk, bytes);
    if (status == DosStatus::Ok) {
        records = static_cast<int32_t>(std::min<int64_t>(bytes / file.RecordSize, INT32_MAX));
    }
    return status;
}

int16_t EraseNow(const DosFile& file) {
    DosPath path = ParseDosPath(file.Name);
    if (IsDevicePath(path)) return DosStatus::AccessDenied;
    HostEntry entry;
    int error = ResolveExistingFile(path, entry);
    if (error == 0) error = JournalBeforeRemoval(entry.Path);
    if (error == 0 && unlink(entry.Path.c_str()) != 0) error = errno;
    if (error == 0) {
        NoteHostEntryRemoved(entry.Path);
        DosUnit.ErasedModes[ErasedModeKey(entry.Path)] = entry.Info.st_mode & 07777;
    }
    return StatusFromHostError(error, HostCall::Name);
}

// Whether two paths of one drive name their last names in one directory,
// spelt alike.
bool SameDirectory(const DosPath& a, const DosPath& b) {
    return !a.Names.empty() && a.Names.size() == b.Names.size() &&
           std::equal(a.Names.begin(), a.Names.end() - 1, b.Names.begin());
}

int16_t RenameNow(DosFile& file, std::string_view newName) {
    DosPath from = ParseDosPath(file.Name);
    DosPath to = ParseDosPath(newName);
    if (DriveRoot(from.Drive) == nullptr) return StatusFromHostError(ENODEV, HostCall::Name);
    if (to.Drive != from.Drive) return StatusFromHostError(EXDEV, HostCall::Name);
    if (IsDevicePath(from) || IsDevicePath(to)) return DosStatus::AccessDenied;
    HostEntry source;
    HostEntry target;
    int error = ResolveExistingFile(from, source);
    if (error == 0 && SameDirectory(from, to)) {
        // The directory just found holds the new name too.
        target.Path = source.Path.substr(0, source.ParentLength);
        target.Info = source.ParentInfo;
        error = ResolveNamesFrom(to, to.Names.size() - 1, target);
    } else if (error == 0) {
        error = ResolveHostPath(to, target);
    }
    if (error == 0 && target.Exists) error = EEXIST;
    if (error == 0) error = JournalBeforeRename(source.Path, target.Path);
    if (error == 0 && std::rename(source.Path.c_str(), target.Path.c_str()) != 0) error = errno;
    if (error == 0) {
        NoteHostEntryRemoved(source.Path);
        NoteHostEntryAdded(target.Path);
        auto replaced = DosUnit.ErasedModes.find(ErasedModeKey(target.Path));
        if (replaced != DosUnit.ErasedModes.end()) {
            KeepMode(target.Path, -1, replaced->second,
                     static_cast<int>(source.Info.st_mode & 07777));
            DosUnit.ErasedModes.erase(replaced);
        }
        file.Name = newName;
    }
    return StatusFromHostError(error, HostCall::Name);
}

}  // namespace

void AssignFile(DosFile& file, std::string_view name, uint16_t recordSize) {
    // An open file is closed as CloseFile closes it, watched and checked;
    // only when a pending status stops that close is the host side let go.
    if (file.Mode != FileMode::Closed) CloseFile(file);
    file.Host.reset();
    file.Mode = FileMode::Closed;
    file.Name = name;
    file.RecordSize = recordSize == 0 ? 1 : recordSize;
}

void OpenFile(DosFile& file, FileMode mode) {
    RunFileOp(FileOp::Open, file.Name, [&] { return OpenNow(file, mode, false); });
}

void CreateFile(DosFile& file) {
    RunFileOp(FileOp::Create, file.Name, [&] { return OpenNow(file, FileMode::ReadWrite, true); });
}

void SeekRecord(DosFile& file, int32_t record) {
    RunFileOp(FileOp::Seek, file.Name, [&] { return SeekNow(file, record); });
}

void ReadRecord(DosFile& file, void* record) {
    RunFileOp(FileOp::Read, file.Name, [&] { return ReadNow(file, record); });
}

void WriteRecord(DosFile& file, const void* record) {
    RunFileOp(FileOp::Write, file.Name, [&] { return WriteNow(file, record); });
}

void TruncateFile(DosFile& file) {
    RunFileOp(FileOp::Truncate, file.Name, [&] { return TruncateNow(file); });
}

int32_t FileSizeRecords(DosFile& file) {
    int32_t records = -1;
    RunFileOp(FileOp::Size, file.Name, [&] { return SizeNow(file, records); });
    return records;
}

void CloseFile(DosFile& file) {
    RunFileOp(FileOp::Close, file.Name, [&] { return CloseNow(file); });
}

void EraseFile(DosFile& file) {
    RunFileOp(FileOp::Delete, file.Name, [&] { return EraseNow(file); });
}

void RenameFile(DosFile& file, std::string_view newName) {
    const std::string oldName = file.Name;
    RunFileOp(
        FileOp::Rename, oldName, [&] { return RenameNow(file, newName); }, file.Name);
}

}  // namespace tb::platform
