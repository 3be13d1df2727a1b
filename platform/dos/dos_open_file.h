// Inside the DOS layer: the host side of an open DosFile.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos/dos_devices.h"
#include "platform/dos/dos_disk_file.h"

namespace tb::platform {

struct OpenFileState {
    bool Readable = false;
    bool Writable = false;
    bool IsDevice = false;
    int64_t Position = 0;  // in bytes
    // An existing file opened for writing is guarded by the undo journal
    // at its first change.
    bool Guarded = true;
    std::string HostPath;
    DiskFile Disk;
    DeviceSink Device;
};

}  // namespace tb::platform
