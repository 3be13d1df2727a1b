// Reading a window image: rows of cells, each cell a character byte then
// an attribute byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tb::testing {

template <std::size_t N>
std::string ImageRowText(const std::array<uint8_t, N>& image, int cols, int row) {
    std::string text;
    for (int col = 0; col < cols; ++col) {
        text += static_cast<char>(image.at(static_cast<std::size_t>((row * cols + col) * 2)));
    }
    return text;
}

template <std::size_t N>
uint8_t ImageAttr(const std::array<uint8_t, N>& image, int cols, int row, int col) {
    return image.at(static_cast<std::size_t>((row * cols + col) * 2 + 1));
}

}  // namespace tb::testing
