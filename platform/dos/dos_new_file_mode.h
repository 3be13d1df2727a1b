// Inside the DOS layer: the mode most regular files of a host directory
// have, which a file the run creates there takes (0666 where there is none;
// of two modes as common, the lower).
#pragma once

#include <sys/types.h>

#include <string>

namespace tb::platform {

// Looks at every entry of directory.
mode_t CommonFileModeOfAll(const std::string& directory);

// The same, looking at the entries that may be regular files (by the
// listing's type) only until one mode is held by more than half of them.
mode_t CommonFileMode(const std::string& directory);

}  // namespace tb::platform
