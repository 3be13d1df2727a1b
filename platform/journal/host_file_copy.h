// Copying one host file to a new one, as the undo journal keeps an original
// that a hard link cannot keep.
#pragma once

#include <sys/types.h>

#include <string>

namespace tb::platform {

// Copies the regular file from into the new file to (which must not exist)
// with permissions mode and from's modification time, synced to disk.
// 0, or an errno value; a failed copy leaves no file at to.
int CopyHostFile(const std::string& from, const std::string& to, mode_t mode);

// Moves every byte of the open file in to the open file out; 0 or an
// errno value.
int CopyHostBytes(int in, int out);

}  // namespace tb::platform
