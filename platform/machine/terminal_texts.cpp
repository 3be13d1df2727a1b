/*
 * Turns a row of video memory into UTF-8 terminal text, and wraps the small-window notice to the
 * window's width. ComposeScreenRow first cuts the end of the row that shows nothing, then adds
 * codes and glyphs to the caller's LineText, whose buffer never grows.
 */
#include "platform/machine/terminal_texts.h"

#include <algorithm>
#include <cstring>

#include "platform/machine/cp437.h"

namespace tb::platform {

namespace {

// A blank that leaves the terminal as it is: nothing to see, no ground.
bool PlainBlank(uint8_t ch, const Look& look) {
    // A hidden look counts as blank whatever its character. Foreground colour and bold do not
    // matter, since a blank shows neither.
    bool blankGlyph = ch == 0 || ch == ' ' || ch == 255 || look.Hidden;
    return blankGlyph && look.Bg == 0 && !look.Reverse && !look.Underline;
}

// The texts broken between words into lines of at most width characters.
std::vector<std::string> WrapLines(const std::vector<std::string>& texts, int width) {
    std::vector<std::string> lines;
    for (const std::string& text : texts) {
        std::string line;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = std::min(text.find(' ', start), text.size());
            std::string word = text.substr(start, end - start);
            // The 1 is the joining space: at width 30, "This program needs a window" (27) takes
            // "of" to reach 30, and "at" starts a new line. A word longer than width gets a line
            // of its own, uncut.
            if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width) {
                lines.push_back(line);
                line.clear();
            }
            line += (line.empty() ? "" : " ") + word;
            start = end + 1;
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

void LineText::Add(std::string_view text) {
    // Size never passes Capacity, so the subtraction cannot wrap; a full buffer takes 0 bytes.
    size_t length = std::min(text.size(), Capacity - Size);
    std::memcpy(Text + Size, text.data(), length);
    Size += length;
}

void ComposeScreenRow(const uint8_t* cells, const TextLooks& looks, LineText& line) {
    auto look = [&](int col) -> const Look& { return (*looks.Looks)[cells[col * 2 + 1]]; };
    int end = ScreenCols;
    while (end > 0 && PlainBlank(cells[(end - 1) * 2], look(end - 1))) --end;
    // No attribute byte equals -1, so the first cell gets its code even for attribute 0.
    int lastAttr = -1;
    for (int col = 0; col < end; ++col) {
        uint8_t attr = cells[col * 2 + 1];
        if (attr != lastAttr) line.Add((*looks.Codes)[attr]);
        lastAttr = attr;
        line.Add(look(col).Hidden ? " " : Cp437ToUtf8(cells[col * 2]));
    }
    line.Add(looks.LineEnd);
    line.Add("\n");
}

std::vector<std::string> SmallWindowNotice(int cols, int rows) {
    return WrapLines(
        {
            "This program needs a window of at least " + std::to_string(ScreenCols) + " x " +
                std::to_string(ScreenRows) + ".",
            "This one is " + std::to_string(cols) + " x " + std::to_string(rows) + ".",
            "The run goes on when the window is large enough.",
            "Keys typed until then are ignored; Ctrl-C ends the program.",
        },
        cols);
}

}  // namespace tb::platform
