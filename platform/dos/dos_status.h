// Inside the DOS layer: the pending status, the watcher of file operations
// and the one translation of host errors into DOS status codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/dos/dos.h"

namespace tb::platform {

// What the host was doing when it failed, for errors whose DOS meaning
// depends on it (EIO is a read error in a read and a write error in a write).
enum class HostCall : uint8_t { Name, Read, Write };

// The DOS status for a host errno value (0 gives 0).
int16_t StatusFromHostError(int hostError, HostCall call);

// No status pending and no observer: the state of a fresh start.
void StartIoStatus();

extern int16_t PendingIoStatus;
// The file whose operation failed last.
extern std::string FailedIoFile;
// Where file checks are asserted: the file whose operation set the pending
// status; empty when no operation ran since the status was last fetched.
extern std::optional<std::string> PendingIoStatusFile;
extern FileOpObserver FileObserver;

// FailedIoFile = name, out of the line of every operation.
[[gnu::noinline, gnu::cold]] void KeepFailedFile(const std::string& name);

// Runs one watched operation: nothing at all while a status is pending;
// the observer may fail it before body touches the host. body returns the
// status, which becomes the pending one. The name of the file once body is
// done (a renamed file's new name) is kept: in FailedIoFile on a failure,
// and where file checks are asserted in PendingIoStatusFile, so that the
// operations of a run copy no name.
template <typename Body>
void RunFileOp(FileOp op, const std::string& name, Body&& body, const std::string& fileAfter) {
    if (PendingIoStatus != DosStatus::Ok) return;
    int16_t status = FileObserver.Before ? FileObserver.Before(op, name) : DosStatus::Ok;
    if (status == DosStatus::Ok) status = body();
    PendingIoStatus = status;
    if (status != DosStatus::Ok) [[unlikely]]
        KeepFailedFile(fileAfter);
    if constexpr (FileChecksAsserted) PendingIoStatusFile = fileAfter;
    if (FileObserver.After) FileObserver.After(op, name, status);
}

template <typename Body>
void RunFileOp(FileOp op, const std::string& name, Body&& body) {
    RunFileOp(op, name, std::forward<Body>(body), name);
}

}  // namespace tb::platform
