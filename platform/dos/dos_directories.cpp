// Changing and creating directories: watched operations like those on files.
#include <sys/stat.h>

#include <cerrno>

#include "platform/ascii_case.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_host_listings.h"
#include "platform/dos/dos_host_paths.h"
#include "platform/dos/dos_status.h"
#include "platform/journal/dos_journal.h"

namespace tb::platform {

namespace {

int16_t ChangeDirectoryNow(std::string_view text) {
    if (text.empty()) return DosStatus::Ok;
    DosPath target = ParseDosPath(text);
    if (DriveRoot(target.Drive) == nullptr) return StatusFromHostError(ENODEV, HostCall::Name);
    // The drive changes before the directory is looked up. A path on a known drive whose directory
    // is missing therefore still leaves that drive current, with its own directory as it was.
    SetCurrentDrive(target.Drive);
    // A bare "D:" selects the drive and keeps the directory it already had.
    if (text.size() == 2 && text[1] == ':' && tb::IsAsciiLetter(text[0])) return DosStatus::Ok;
    HostEntry entry;
    int error = ResolveHostPath(target, entry);
    if (error == 0 && (!entry.Exists || !S_ISDIR(entry.Info.st_mode))) error = ENOTDIR;
    if (error == 0) SetDriveDirectory(target);
    return StatusFromHostError(error, HostCall::Name);
}

// Each step runs only while error is still 0, so the first failure decides the status and nothing
// after it happens.
int16_t MakeDirectoryNow(std::string_view text) {
    HostEntry entry;
    int error = ResolveHostPath(ParseDosPath(text), entry);
    if (error == 0 && entry.Exists) error = EEXIST;
    // The journal comes before mkdir: if it fails, the host is left unchanged.
    if (error == 0) error = JournalBeforeCreate(entry.Path);
    if (error == 0 && mkdir(entry.Path.c_str(), 0777) != 0) error = errno;
    // Reported only once the directory exists, so that a failed mkdir adds no entry.
    if (error == 0) NoteHostEntryAdded(entry.Path);
    return StatusFromHostError(error, HostCall::Name);
}

}  // namespace

void ChangeDirectory(std::string_view path) {
    RunFileOp(FileOp::ChangeDir, std::string(path), [path] { return ChangeDirectoryNow(path); });
}

void MakeDirectory(std::string_view path) {
    RunFileOp(FileOp::MakeDir, std::string(path), [path] { return MakeDirectoryNow(path); });
}

}  // namespace tb::platform
