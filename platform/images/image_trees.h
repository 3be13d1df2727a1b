// The private working trees of the disk images in use: host directories
// that the run works on as on any drive, and that the undo journal leaves
// alone, since the image is kept whole instead.
#pragma once

#include <string>
#include <vector>

namespace tb::platform {

// root is the working tree of the image file image (an absolute host path),
// of its partition partition (0: as the image was given without one).
void NoteImageTree(const std::string& root, const std::string& image, int partition);
void ForgetImageTree(const std::string& root);
// True for a host path inside one of the trees.
bool InImageTree(const std::string& path);
// The image files of the trees, absolute host paths.
std::vector<std::string> ImageFiles();
// The place in its image of a host path inside a tree, as the user writes
// it ("/home/ann/disk.img::\DATA\1989", "/home/ann/hd.img@1::\DATA"), for
// naming a data set that lives
// in an image; empty for a path outside every tree.
std::string ImagePlaceOf(const std::string& path);

}  // namespace tb::platform
