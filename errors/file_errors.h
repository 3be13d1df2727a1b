// File error reporting: the words for a status code, and the check that
// follows every file operation and ends the run on a failure.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/counted_string.h"
#include "platform/dos/dos.h"

namespace tb {

// The unit's state, assigned whole by StartFileErrors.
struct FileErrorsState {
    int16_t LastIoStatus = 0;
    CountedString<47> IoStatusMessage;
    bool operator==(const FileErrorsState&) const = default;
};
inline FileErrorsState FileErrors;

// No status kept and no message composed.
void StartFileErrors();

// Sets IoStatusMessage to the text for a status code.
void IoStatusText(int16_t status);
// Fetches and clears the pending status into LastIoStatus; on a failure
// shows the file and the reason, sounds the alarm and ends the run.
void CheckFile(const platform::DosFile& file);
// The check after opening a file that may be missing: true when it is
// open; false when the open found no file ("File not found." or "Path not
// found.") and indeed no entry of that name exists. Any other failure is
// reported as by CheckFile, so that a file that is there but cannot be
// read is never taken for an absent one.
bool CheckOptionalOpen(const platform::DosFile& file);
// Fetches and clears the pending status of an open into LastIoStatus:
// true when the open found no file, as CheckOptionalOpen tells it; any
// other failure is left for a second open to meet and report.
bool OpenFoundNoFile(const platform::DosFile& file);
// The failure report of CheckFile for a status that no file operation left:
// sets LastIoStatus, shows the file and the reason, sounds the alarm and
// ends the run.
[[noreturn]] void ReportFileError(std::string_view fileName, int16_t status);
// The alarm, a pause to read the message lines, and the end of the run
// with StoppedExitCode.
[[noreturn]] void FatalStop();

// The exit code of a run that stopped on a failure or before a change it
// could not make safely; 0 is a completed run, one found converted
// already, or one left with Esc.
constexpr int StoppedExitCode = 1;

}  // namespace tb
