/*
 * Translates host errors into DOS statuses and keeps the status that waits in DosUnit until the
 * program takes it. Taking it also clears it, so each failure is reported once. The same shared
 * state holds the name of the failed file and the observer of file operations, whose operation
 * names are spelled out here.
 */
#include "platform/dos/dos_status.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace tb::platform {

int16_t StatusFromHostError(int hostError, HostCall call) {
    switch (hostError) {
        case 0:
            return DosStatus::Ok;
        case ENOENT:
            return DosStatus::FileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return DosStatus::PathNotFound;
        case EMFILE:
        case ENFILE:
            return DosStatus::TooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case EEXIST:
        case ENOTEMPTY:
        case EBUSY:
        case ETXTBSY:
            return DosStatus::AccessDenied;
        case EBADF:
            return DosStatus::InvalidHandle;
        case ENODEV:
            return DosStatus::InvalidDrive;
        case EXDEV:
            return DosStatus::NotSameDevice;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
        case EPIPE:
            return DosStatus::WriteFailed;
        default:
            // Errors without a fixed meaning above depend on the kind of call: EIO becomes
            // ReadPastEnd for a read, WriteFailed for a write and AccessDenied for a call on a
            // name.
            switch (call) {
                case HostCall::Read:
                    return DosStatus::ReadPastEnd;
                case HostCall::Write:
                    return DosStatus::WriteFailed;
                case HostCall::Name:
                    break;
            }
            return DosStatus::AccessDenied;
    }
}

int16_t TakeIoStatus() {
    int16_t status = DosUnit.PendingIoStatus;
    DosUnit.PendingIoStatus = DosStatus::Ok;
    // The name goes with the status; left behind, it would make a later check of another file
    // abort in TakeIoStatusOf.
    if (FileChecksAsserted) DosUnit.PendingIoStatusFile.reset();
    return status;
}

int16_t TakeIoStatusOf(const DosFile& file) {
    // Where no file is named, the check passes for any file, and the test for a name must come
    // before the dereference. A mismatch aborts with the status still pending.
    if (FileChecksAsserted && DosUnit.PendingIoStatusFile &&
        *DosUnit.PendingIoStatusFile != file.Name) {
        std::fprintf(stderr, "file check of %s after an operation on %s\n", file.Name.c_str(),
                     DosUnit.PendingIoStatusFile->c_str());
        std::abort();
    }
    return TakeIoStatus();
}

void KeepFailedFile(const std::string& name) {
    DosUnit.FailedIoFile = name;
}

// The reference is to the shared string itself, so a later KeepFailedFile or InitDos changes what
// the caller sees; copy it to keep it.
const std::string& FailedFileName() {
    return DosUnit.FailedIoFile;
}

void SetFileOpObserver(FileOpObserver observer) {
    // Replaces both callbacks at once; an empty observer ends the watching and lets TransferRecord
    // use its one-step path again.
    DosUnit.FileObserver = std::move(observer);
}

const char* FileOpName(FileOp op) {
    switch (op) {
        case FileOp::Open:
            return "open";
        case FileOp::Create:
            return "create";
        case FileOp::Seek:
            return "seek";
        case FileOp::Read:
            return "read";
        case FileOp::Write:
            return "write";
        case FileOp::Truncate:
            return "truncate";
        case FileOp::Size:
            return "size";
        case FileOp::Close:
            return "close";
        case FileOp::Delete:
            return "delete";
        case FileOp::Rename:
            return "rename";
        case FileOp::ChangeDir:
            return "chdir";
        case FileOp::MakeDir:
            return "mkdir";
    }
    // Reached only by a value outside the enumerators.
    return "";
}

}  // namespace tb::platform
