// The start-up of the DOS services: every part of the layer set afresh.
#include "platform/dos/dos.h"
#include "platform/dos/dos_devices.h"
#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_host_paths.h"
#include "platform/dos/dos_status.h"
#include "platform/dos/dos_unit.h"

namespace tb::platform {

DosUnitState DosUnit;

bool InitDos(const DriveMap& map, std::string_view cwd) {
    // What the run before left waiting for its end is done first.
    ApplyModesAtEnd();
    StopHostWatch();
    DosUnit = {};
    if (!StartDrives(map)) return false;
    if (cwd.empty()) {
        EnterHostCurrentDirectory();
        return true;
    }
    DosPath start = ParseDosPath(cwd);
    if (!IsExistingDirectory(start)) return false;
    SetCurrentDrive(start.Drive);
    SetDriveDirectory(start);
    return true;
}

}  // namespace tb::platform
