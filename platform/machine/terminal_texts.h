// The texts the terminal machine writes itself: the rows of the last screen,
// left on the terminal after the run, and the notice of a window too small.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/display_looks.h"
#include "platform/machine/machine.h"

namespace tb::platform {

// One row of text in a fixed buffer, so that it can be composed in a
// signal handler; what does not fit is cut off.
struct LineText {
    static constexpr size_t Capacity = ScreenCols * 40 + 64;
    char Text[Capacity];
    size_t Size = 0;
    void Add(std::string_view text);
};

// How the terminal shows the attributes outside the terminal library: the
// look of each, the terminal's string that sets it, and the string that
// ends a line (attributes off, the rest of the line cleared).
struct TextLooks {
    const std::array<Look, 256>* Looks = nullptr;
    const std::array<std::string, 256>* Codes = nullptr;
    std::string_view LineEnd;
};

// A row of video memory (ScreenCols cells) as terminal text: the glyph of
// each cell, the code of its attribute before the first cell of each run of
// one attribute, the blanks at the end that show nothing left out, then
// the line end and a line feed.
void ComposeScreenRow(const uint8_t* cells, const TextLooks& looks, LineText& line);

// The notice shown instead of the screen in a window of cols x rows that
// is too small, as lines of at most cols characters broken between words.
std::vector<std::string> SmallWindowNotice(int cols, int rows);

}  // namespace tb::platform
