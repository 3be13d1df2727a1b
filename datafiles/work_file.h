// Putting a converted work file in the place of the old file.
#pragma once

#include <string_view>

#include "platform/dos/dos.h"

namespace tb {

// Closes both files, then erases the old one and gives the work file the
// name, each step checked. The work file is closed, and so complete on
// disk, before the old file goes: a write-back that fails at the close
// leaves the old file where it was.
void ReplaceWithWorkFile(platform::DosFile& oldFile, platform::DosFile& workFile,
                         std::string_view name);

// Closes the file and checks the close.
void CloseChecked(platform::DosFile& file);

// Gives a closed, complete work file the name, erasing the file of that
// name first when there is one; each step checked.
void InstallWorkFile(platform::DosFile& workFile, std::string_view name);

}  // namespace tb
