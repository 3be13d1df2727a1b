// The files below a directory as tests compare them: every entry by its
// path, and the names where two such trees differ.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace tb::testing {

// Every entry below a directory by its path relative to it, exact in letter
// case: a file by its bytes, a directory by "/".
using Tree = std::map<std::string, std::string>;

inline Tree Snapshot(const std::filesystem::path& root) {
    Tree tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string name = std::filesystem::relative(entry.path(), root).string();
        if (entry.is_directory()) {
            tree[name] = "/";
        } else {
            std::ifstream in(entry.path(), std::ios::binary);
            tree[name] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        }
    }
    return tree;
}

// The names where two trees differ, for the failure message.
inline std::string Difference(const Tree& expected, const Tree& actual) {
    std::string names;
    for (const auto& [name, bytes] : expected) {
        auto found = actual.find(name);
        if (found == actual.end())
            names += " missing:" + name;
        else if (found->second != bytes)
            names += " changed:" + name;
    }
    for (const auto& [name, bytes] : actual) {
        if (!expected.contains(name)) names += " added:" + name;
    }
    return names;
}

}  // namespace tb::testing
