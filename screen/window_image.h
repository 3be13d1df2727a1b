// Window images: the cells of a framed pop-up kept while it is off the
// screen, row after row, each cell a character byte then an attribute byte,
// exchanged with the screen when the pop-up opens and closes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tb {

// Fills a framed image: the given top and bottom rows (cols characters
// each), side bars with blanks between them; the outer ring in frame, the
// inside in text.
inline void FillFramedImage(uint8_t* image, std::size_t rows, std::size_t cols,
                            std::string_view top, std::string_view bottom, uint8_t frame,
                            uint8_t text) {
    for (std::size_t row = 0; row < rows; ++row) {
        for (std::size_t col = 0; col < cols; ++col) {
            char ch = ' ';
            if (row == 0) {
                ch = top[col];
            } else if (row == rows - 1) {
                ch = bottom[col];
            } else if (col == 0 || col == cols - 1) {
                ch = '\xB3';
            }
            const bool ring = row == 0 || row == rows - 1 || col == 0 || col == cols - 1;
            uint8_t* cell = image + (row * cols + col) * 2;
            cell[0] = static_cast<uint8_t>(ch);
            cell[1] = ring ? frame : text;
        }
    }
}

}  // namespace tb
