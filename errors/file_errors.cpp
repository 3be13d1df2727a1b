#include "errors/file_errors.h"

#include <string>

#include "platform/machine.h"
#include "screen/message_lines.h"
#include "screen/video.h"

namespace tb {

int16_t LastIoStatus = 0;
CountedString<47> IoStatusMessage;

namespace {

const char* KnownStatusText(int16_t status) {
    switch (status) {
        case 2:
            return "File not found.";
        case 3:
            return "Path not found.";
        case 4:
            return "Too many open files.";
        case 5:
            return "File Access denied.";
        case 6:
            return "Invalid file handle.";
        case 12:
            return "Invalid file access code.";
        case 15:
            return "Invalid drive number.";
        case 16:
            return "Cannot remove current directory.";
        case 17:
            return "Cannot rename accross drives";
        case 32:
            return "Operation not allowed on a logical device";
        case 33:
            return "Not allowed in direct mode";
        case 34:
            return "Assing to std files not allowed";
        case 100:
            return "Disk read error.";
        case 101:
            return "Disk write error.";
        case 102:
            return "File not assigned.";
        case 103:
            return "File not open.";
        case 104:
            return "File not open for input.";
        case 105:
            return "File not open for output.";
        case 106:
            return "Invalid numeric format.";
        case 144:
            return "Record length mismatch.";
        case 145:
            return "Seek beyond EOF";
        case 153:
            return "Unexpected EOF";
        case 240:
            return "Disk Full";
        case 241:
            return "Directory Full";
        case 242:
            return "File size overflow";
        case 255:
            return "File disappeared";
        default:
            return nullptr;
    }
}

// The name up to the first character that is not printable non-blank ASCII.
std::string ShownFileName(std::string_view name) {
    size_t end = 0;
    while (end < name.size() && name[end] >= 33 && name[end] <= 126) ++end;
    return std::string(name.substr(0, end));
}

}  // namespace

void IoStatusText(int16_t status) {
    const char* known = KnownStatusText(status);
    IoStatusMessage.Assign(known != nullptr ? std::string(known)
                                            : "I/O Error #" + std::to_string(status));
}

void CheckFile(const platform::DosFile& file) {
    const int16_t status = platform::TakeIoStatus();
    LastIoStatus = status;
    if (status != 0) ReportFileError(file.Name, status);
}

bool CheckOptionalOpen(const platform::DosFile& file) {
    const int16_t status = platform::TakeIoStatus();
    LastIoStatus = status;
    if (status == platform::DosStatus::Ok) return true;
    const bool notFound =
        status == platform::DosStatus::FileNotFound || status == platform::DosStatus::PathNotFound;
    if (notFound && platform::FindEntry(file.Name, platform::DosAttr::AnyFile).Status !=
                        platform::DosStatus::Ok)
        return false;
    ReportFileError(file.Name, status);
}

void ReportFileError(std::string_view fileName, int16_t status) {
    LastIoStatus = status;
    IoStatusText(status);
    std::string line1 = "Error on File: " + ShownFileName(fileName);
    // Kept within its screen row, so that a long path does not run on.
    if (line1.size() > 80) line1.resize(80);
    ShowMessageLines(line1, IoStatusMessage.View());
    FatalStop();
}

void FatalStop() {
    platform::Machine& machine = platform::TheMachine();
    for (int i = 0; i < 6; ++i) {
        Beep(100, 600);
        machine.Wait(300);
    }
    machine.Wait(2000);
    SetCursorShape(NormalCursor);
    platform::EndProcess(StoppedExitCode);
}

}  // namespace tb
