// Inside the DOS layer: the pending status, the watcher of file operations
// and the one translation of host errors into DOS status codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/dos/dos.h"
#include "platform/dos/dos_unit.h"

namespace tb::platform {

// What the host was doing when it failed, for errors whose DOS meaning
// depends on it (EIO is a read error in a read and a write error in a write).
enum class HostCall : uint8_t { Name, Read, Write };

// The DOS status for a host errno value (0 gives 0).
int16_t StatusFromHostError(int hostError, HostCall call);

// DosUnit.FailedIoFile = name, out of the line of every operation.
[[gnu::noinline, gnu::cold]] void KeepFailedFile(const std::string& name);

// Runs one watched operation: nothing at all while a status is pending;
// the observer may fail it before body touches the host. body returns the
// status, which becomes the pending one. The name of the file once body is
// done (a renamed file's new name) is kept: in DosUnit.FailedIoFile on a failure,
// and where file checks are asserted in DosUnit.PendingIoStatusFile, so that the
// operations of a run copy no name.
template <typename Body>
void RunFileOp(FileOp op, const std::string& name, Body&& body, const std::string& fileAfter) {
    if (DosUnit.PendingIoStatus != DosStatus::Ok) return;
    int16_t status =
        DosUnit.FileObserver.Before ? DosUnit.FileObserver.Before(op, name) : DosStatus::Ok;
    if (status == DosStatus::Ok) status = body();
    DosUnit.PendingIoStatus = status;
    if (status != DosStatus::Ok) [[unlikely]]
        KeepFailedFile(fileAfter);
    if constexpr (FileChecksAsserted) DosUnit.PendingIoStatusFile = fileAfter;
    if (DosUnit.FileObserver.After) DosUnit.FileObserver.After(op, name, status);
}

template <typename Body>
void RunFileOp(FileOp op, const std::string& name, Body&& body) {
    RunFileOp(op, name, std::forward<Body>(body), name);
}

}  // namespace tb::platform
