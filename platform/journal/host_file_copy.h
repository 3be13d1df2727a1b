// Copying one host file to a new one, as the undo journal keeps an original
// that a hard link cannot keep.
#pragma once

#include <string>

namespace tb::platform {

// Copies the regular file from into the new file to (which must not exist)
// with from's permissions and modification time, synced to disk.
// 0, or an errno value; a failed copy leaves no file at to.
int CopyHostFile(const std::string& from, const std::string& to);

}  // namespace tb::platform
