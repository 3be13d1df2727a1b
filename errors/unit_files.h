// A unit's DOS file as a part of the unit's state, so that the reset walk
// covers it: read as its name, record size and mode; changed by leaving it
// open under another name in the current directory.
#pragma once

#include "platform/dos/dos.h"

namespace tb {

// Registers file as a part; returns true, as RegisterUnitState.
bool RegisterUnitFile(const char* unit, const char* part, platform::DosFile& file);

}  // namespace tb
