// Inside the DOS layer: the drive table and DOS paths read against it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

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

void SetCurrentDrive(char drive);
// Makes path (of a mapped drive) that drive's current directory.
void SetDriveDirectory(const DosPath& path);

}  // namespace platform
