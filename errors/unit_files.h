// DOS state in the reset walk: a unit's DOS file as a part of the unit's
// state, read as its name, record size and mode and changed by leaving it
// open under another name in the current directory; and the DOS layer's
// own state (platform/dos/dos_unit.h), which InitDos sets whole, registered
// here as parts, above the platform, which knows nothing of the registry.
#pragma once

#include "platform/dos/dos.h"

namespace tb {

// Registers file as a part; returns true, as RegisterUnitState.
bool RegisterUnitFile(const char* unit, const char* part, platform::DosFile& file);

}  // namespace tb
