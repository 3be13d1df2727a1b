#include "platform/dos/image_trees.h"

#include <algorithm>
#include <vector>

namespace tb::platform {

namespace {
std::vector<std::string> Trees;
}  // namespace

void NoteImageTree(const std::string& root) {
    Trees.push_back(root);
}

void ForgetImageTree(const std::string& root) {
    std::erase(Trees, root);
}

bool InImageTree(const std::string& path) {
    return std::any_of(Trees.begin(), Trees.end(), [&path](const std::string& root) {
        return path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
               path[root.size()] == '/';
    });
}

}  // namespace tb::platform
