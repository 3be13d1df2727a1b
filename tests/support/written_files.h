// For the writer's tests: the bytes of files; bytes written out by hand.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tb::oldwriter::testing {

inline std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Expected bytes written out by hand: hex digit pairs with blanks between
// them as one likes.
inline std::vector<uint8_t> Hex(const std::string& digits) {
    std::vector<uint8_t> bytes;
    std::string pair;
    for (char ch : digits) {
        if (ch == ' ') continue;
        pair += ch;
        if (pair.size() == 2) {
            bytes.push_back(static_cast<uint8_t>(std::stoi(pair, nullptr, 16)));
            pair.clear();
        }
    }
    return bytes;
}

inline std::vector<uint8_t> Ascii(const std::string& text) {
    return {text.begin(), text.end()};
}

inline std::vector<uint8_t> Zeros(std::size_t count) {
    return std::vector<uint8_t>(count, 0);
}

// The pieces one after the other.
inline std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> pieces) {
    std::vector<uint8_t> bytes;
    for (const std::vector<uint8_t>& piece : pieces)
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    return bytes;
}

}  // namespace tb::oldwriter::testing
