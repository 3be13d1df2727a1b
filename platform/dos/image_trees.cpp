/*
 * Keeps a process-wide list of host directories, each paired with the disk image it stands for,
 * and matches host paths against it by prefix.
 */
#include "platform/dos/image_trees.h"

#include <algorithm>
#include <vector>

namespace tb::platform {

namespace {

struct ImageTree {
    std::string Root;
    std::string Image;
};

std::vector<ImageTree> Trees;

// The size test comes first so that path[root.size()] exists; the slash keeps "/t/a1" out of
// "/t/a".
bool Below(const std::string& path, const std::string& root) {
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
           path[root.size()] == '/';
}

}  // namespace

void NoteImageTree(const std::string& root, const std::string& image) {
    Trees.push_back({root, image});
}

void ForgetImageTree(const std::string& root) {
    std::erase_if(Trees, [&root](const ImageTree& tree) { return tree.Root == root; });
}

bool InImageTree(const std::string& path) {
    return std::any_of(Trees.begin(), Trees.end(),
                       [&path](const ImageTree& tree) { return Below(path, tree.Root); });
}

// With root "/t/a" and image "X.img", "/t/a/DIR/F" gives "X.img::\DIR\F" and the root itself
// "X.img::\"; a path in no tree gives "".
std::string ImagePlaceOf(const std::string& path) {
    for (const ImageTree& tree : Trees) {
        if (path != tree.Root && !Below(path, tree.Root)) continue;
        std::string inside = path.substr(tree.Root.size());
        std::replace(inside.begin(), inside.end(), '/', '\\');
        return tree.Image + "::" + (inside.empty() ? "\\" : inside);
    }
    return {};
}

}  // namespace tb::platform
