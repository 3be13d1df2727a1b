/*
 * Keeps a process-wide list that ties the root of a working tree to its image file and partition,
 * and answers questions about host paths from it by comparing text, without looking at the file
 * system. A root is known from its note until it is forgotten.
 */
#include "platform/images/image_trees.h"

#include <algorithm>
#include <vector>

namespace tb::platform {

namespace {

struct ImageTree {
    std::string Root;
    std::string Image;
    int Partition;
};

std::vector<ImageTree> Trees;

bool Below(const std::string& path, const std::string& root) {
    // The slash after the prefix keeps /tmp/tree/fsx out of /tmp/tree/fs, so roots must be noted
    // without a trailing slash.
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
           path[root.size()] == '/';
}

}  // namespace

void NoteImageTree(const std::string& root, const std::string& image, int partition) {
    Trees.push_back({root, image, partition});
}

void ForgetImageTree(const std::string& root) {
    std::erase_if(Trees, [&root](const ImageTree& tree) { return tree.Root == root; });
}

bool InImageTree(const std::string& path) {
    return std::any_of(Trees.begin(), Trees.end(),
                       [&path](const ImageTree& tree) { return Below(path, tree.Root); });
}

std::vector<std::string> ImageFiles() {
    std::vector<std::string> files;
    for (const ImageTree& tree : Trees) files.push_back(tree.Image);
    return files;
}

std::string ImagePlaceOf(const std::string& path) {
    for (const ImageTree& tree : Trees) {
        // The root itself has a place too: its inside part is empty and becomes a lone backslash.
        if (path != tree.Root && !Below(path, tree.Root)) continue;
        std::string inside = path.substr(tree.Root.size());
        std::replace(inside.begin(), inside.end(), '/', '\\');
        const std::string image =
            tree.Partition == 0 ? tree.Image : tree.Image + "@" + std::to_string(tree.Partition);
        return image + "::" + (inside.empty() ? "\\" : inside);
    }
    return {};
}

}  // namespace tb::platform
