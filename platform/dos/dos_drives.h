// Inside the DOS layer: the drive table and DOS paths read against it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"

namespace tb::platform {

// A DOS path taken apart: the drive letter (upper case) and the names from
// the drive's root down, "." and ".." resolved, in the case written.
struct DosPath {
    char Drive = 'C';
    std::vector<std::string> Names;
};

// Reads a path with an optional drive letter; a relative one is placed
// under its drive's current directory.
DosPath ParseDosPath(std::string_view text);

// The host directory a drive stands for; nullptr when it is not mapped.
const std::string* DriveRoot(char drive);

// Sets up the drive table from map (an empty map: C: is the host's root),
// every drive at its root, C: current or else the first mapped drive.
// False on an entry without a letter or a directory.
bool StartDrives(const DriveMap& map);

// Makes the host's current directory, seen through the drive table, the
// current drive and directory: the mapping with the longest matching root
// wins; when none matches, the current drive stays at its root.
void EnterHostCurrentDirectory();

void SetCurrentDrive(char drive);
// Makes path (of a mapped drive) that drive's current directory.
void SetDriveDirectory(const DosPath& path);

}  // namespace tb::platform
