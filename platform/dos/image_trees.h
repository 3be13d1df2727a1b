// The private working trees of the disk images in use: host directories
// that the run works on as on any drive, and that the undo journal leaves
// alone, since the image is kept whole instead.
#pragma once

#include <string>

namespace tb::platform {

void NoteImageTree(const std::string& root);
void ForgetImageTree(const std::string& root);
// True for a host path inside one of the trees.
bool InImageTree(const std::string& path);

}  // namespace tb::platform
