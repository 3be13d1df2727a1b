/*
 * Turns a status into words on the message lines and, where the failure cannot be passed over,
 * into the end of the run. The checks take the pending status from the DOS layer and keep it in
 * FileErrors; a failure goes on to ReportFileError, which composes both lines and hands over to
 * FatalStop. OpenFoundNoFile returns its answer and leaves the reporting to a later check. A check
 * belongs straight after its file operation, because an open is skipped while a status is pending.
 */
#include "errors/file_errors.h"

#include <string>

#include "core/unit_state.h"

#include "platform/dos/dos.h"
#include "platform/machine/machine.h"
#include "screen/message_lines.h"
#include "screen/video.h"

namespace tb {

namespace {

// The constant is there for the call that sets it, which registers FileErrors; its value is not
// read.
[[maybe_unused]] const bool Registered = RegisterUnitState("file_errors", FileErrors);

// A status without words gives nullptr, and IoStatusText then shows its number. The tests compare
// several of these texts letter by letter, so a change of wording has to be made in both places.
const char* KnownStatusText(int16_t status) {
    switch (status) {
        case platform::DosStatus::FileNotFound:
            return "File not found.";
        case platform::DosStatus::PathNotFound:
            return "Path not found.";
        case platform::DosStatus::TooManyOpenFiles:
            return "Too many open files.";
        case platform::DosStatus::AccessDenied:
            return "File Access denied.";
        case platform::DosStatus::InvalidHandle:
            return "Invalid file handle.";
        case platform::DosStatus::InvalidAccessCode:
            return "Invalid file access code.";
        case platform::DosStatus::InvalidDrive:
            return "Invalid drive number.";
        case platform::DosStatus::CannotRemoveCurrentDirectory:
            return "Cannot remove current directory.";
        case platform::DosStatus::NotSameDevice:
            return "Cannot rename accross drives";
        case platform::DosStatus::NotOnLogicalDevice:
            return "Operation not allowed on a logical device";
        case platform::DosStatus::NotInDirectMode:
            return "Not allowed in direct mode";
        case platform::DosStatus::StandardFileAssigned:
            return "Assing to std files not allowed";
        case platform::DosStatus::ReadPastEnd:
            return "Disk read error.";
        case platform::DosStatus::WriteFailed:
            return "Disk write error.";
        case platform::DosStatus::NotAssigned:
            return "File not assigned.";
        case platform::DosStatus::NotOpen:
            return "File not open.";
        case platform::DosStatus::NotOpenForInput:
            return "File not open for input.";
        case platform::DosStatus::NotOpenForOutput:
            return "File not open for output.";
        case platform::DosStatus::InvalidNumericFormat:
            return "Invalid numeric format.";
        case platform::DosStatus::RecordLengthMismatch:
            return "Record length mismatch.";
        case platform::DosStatus::SeekBeyondEnd:
            return "Seek beyond EOF";
        case platform::DosStatus::UnexpectedEnd:
            return "Unexpected EOF";
        case platform::DosStatus::DiskFull:
            return "Disk Full";
        case platform::DosStatus::DirectoryFull:
            return "Directory Full";
        case platform::DosStatus::FileSizeOverflow:
            return "File size overflow";
        case platform::DosStatus::FileDisappeared:
            return "File disappeared";
        default:
            return nullptr;
    }
}

// The name up to the first character that is not printable non-blank ASCII.
std::string ShownFileName(std::string_view name) {
    // MY FILE.FIL is shown as MY; an empty name or one that starts with a blank gives an empty
    // text.
    size_t end = 0;
    while (end < name.size() && name[end] >= 33 && name[end] <= 126) ++end;
    return std::string(name.substr(0, end));
}

// Whether a failed open with status found no file: "not found", and
// indeed no entry of that name.
bool NoFileAfter(const platform::DosFile& file, int16_t status) {
    const bool notFound =
        status == platform::DosStatus::FileNotFound || status == platform::DosStatus::PathNotFound;
    // The directory is searched only after a not-found status. If an entry turns up there, the
    // file exists in spite of the status and must not pass for absent.
    return notFound && platform::FindEntry(file.Name, platform::DosAttr::AnyFile).Status !=
                           platform::DosStatus::Ok;
}

}  // namespace

void IoStatusText(int16_t status) {
    const char* known = KnownStatusText(status);
    FileErrors.IoStatusMessage.Assign(known != nullptr ? std::string(known)
                                                       : "I/O Error #" + std::to_string(status));
}

void CheckFile(const platform::DosFile& file) {
    const int16_t status = platform::TakeIoStatusOf(file);
    FileErrors.LastIoStatus = status;
    // The name is asked of the DOS layer, not read from file, because the status may be left from
    // an operation on another file.
    if (status != 0) ReportFileError(platform::FailedFileName(), status);
}

bool CheckOptionalOpen(const platform::DosFile& file) {
    const int16_t status = platform::TakeIoStatusOf(file);
    FileErrors.LastIoStatus = status;
    if (status == platform::DosStatus::Ok) return true;
    if (NoFileAfter(file, status)) return false;
    // ReportFileError does not return, so no value is needed after it.
    ReportFileError(platform::FailedFileName(), status);
}

bool OpenFoundNoFile(const platform::DosFile& file) {
    const int16_t status = platform::TakeIoStatusOf(file);
    FileErrors.LastIoStatus = status;
    return status != platform::DosStatus::Ok && NoFileAfter(file, status);
}

void ReportFileError(std::string_view fileName, int16_t status) {
    FileErrors.LastIoStatus = status;
    IoStatusText(status);
    // The words before the name take 15 of the row's 80 characters, so 65 are left for the name.
    std::string line1 = "Error on File: " + ShownFileName(fileName);
    // Kept within its screen row, so that a long path does not run on.
    if (line1.size() > 80) line1.resize(80);
    ShowMessageLines(line1, FileErrors.IoStatusMessage.View());
    FatalStop();
}

void FatalStop() {
    platform::MarkRunStopped();
    platform::Machine& machine = platform::TheMachine();
    // Six beeps with a wait of 300 after each, then 2000 more: 3800 in waits, during which the
    // message can be read. A test expects these calls in this order.
    for (int i = 0; i < 6; ++i) {
        Beep(100, 600);
        machine.Wait(300);
    }
    machine.Wait(2000);
    SetCursorShape(NormalCursor);
    platform::EndProcess(StoppedExitCode);
}

void StartFileErrors() {
    // Assigning a fresh value resets a member added later as well.
    FileErrors = {};
}

}  // namespace tb
