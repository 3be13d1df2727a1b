/*
 * Checks the row and notice texts against exact expected strings. RowText runs ComposeScreenRow
 * over a full row of video memory with looks whose codes are readable, so a missing, extra or
 * misplaced code shows up in the result. The notice test joins the wrapped lines again and
 * compares the whole.
 */
#include "platform/machine/terminal_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tb::platform {
namespace {

// Each attribute's code is its number in brackets, so that the text shows
// where codes go; looks as on a monochrome display.
struct MarkedLooks {
    std::array<Look, 256> Looks;
    std::array<std::string, 256> Codes;
    MarkedLooks() {
        for (int attr = 0; attr < 256; ++attr) {
            Looks[attr] = MonoLook(static_cast<uint8_t>(attr));
            Codes[attr] = "[" + std::to_string(attr) + "]";
        }
    }
};

// A row of blanks in attribute 7 with text written from column 0: each
// character of text in the attribute of the same place in attrs.
std::string RowText(const std::string& text, const std::vector<uint8_t>& attrs) {
    std::array<uint8_t, ScreenCols * 2> cells{};
    for (int col = 0; col < ScreenCols; ++col) {
        cells[col * 2] = ' ';
        cells[col * 2 + 1] = 7;
    }
    // attrs needs an entry for each character of text, and text may have at most ScreenCols
    // characters.
    for (size_t i = 0; i < text.size(); ++i) {
        cells[i * 2] = static_cast<uint8_t>(text[i]);
        cells[i * 2 + 1] = attrs[i];
    }
    // Built once on the first call and shared by the later ones, since nothing changes it.
    static const MarkedLooks marked;
    LineText line;
    ComposeScreenRow(cells.data(), {&marked.Looks, &marked.Codes, "<end>"}, line);
    return std::string(line.Text, line.Size);
}

TEST(ComposeScreenRowTest, CodesWhereTheAttributeChangesAndPlainBlanksLeftOff) {
    struct Case {
        const char* Name;
        std::string Text;
        std::vector<uint8_t> Attrs;
        std::string Expected;
    };
    // Attribute 112 (0x70) is black on light grey, shown in reverse; 1 is underlined and 0 hidden.
    // The NUL case gives its length, as the string would otherwise end after A.
    const Case cases[] = {
        {"empty row", "", {}, "<end>\n"},
        {"one code for a run", "AB", {7, 7}, "[7]AB<end>\n"},
        {"code at each change", "ABC", {7, 112, 7}, "[7]A[112]B[7]C<end>\n"},
        {"inner blanks kept", "A  B", {7, 7, 7, 7}, "[7]A  B<end>\n"},
        {"a reverse blank at the end is kept", "A ", {7, 112}, "[7]A[112] <end>\n"},
        {"an underlined blank at the end is kept", "A ", {7, 1}, "[7]A[1] <end>\n"},
        {"hidden text shows as blanks, left off at the end", "AXY", {7, 0, 0}, "[7]A<end>\n"},
        {"hidden text before shown text is blank", "XA", {0, 7}, "[0] [7]A<end>\n"},
        {"NUL and 255 are blanks", std::string("A\0\xFF", 3), {7, 7, 7}, "[7]A<end>\n"},
        {"code page glyphs in UTF-8", "\xCD\x82", {7, 7}, "[7]═é<end>\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(RowText(c.Text, c.Attrs), c.Expected) << c.Name;
}

TEST(SmallWindowNoticeTest, SaysTheSizeNeededAndThatTheRunGoesOn) {
    // The longest sentence has 59 characters, so 79 and 60 columns break none, while 30 and 12 do.
    for (int cols : {79, 60, 30, 12}) {
        std::vector<std::string> lines = SmallWindowNotice(cols, 20);
        std::string joined;
        for (const std::string& line : lines) {
            EXPECT_LE(static_cast<int>(line.size()), cols) << line;
            // One space between lines stands for the one the wrap removed, so a lost or doubled
            // word makes the comparison below fail.
            joined += (joined.empty() ? "" : " ") + line;
        }
        EXPECT_EQ(joined, "This program needs a window of at least 80 x 25. This one is " +
                              std::to_string(cols) +
                              " x 20. The run goes on when the window is large enough. Keys typed "
                              "until then are ignored; Ctrl-C ends the program.")
            << cols << " columns";
    }
}

}  // namespace
}  // namespace tb::platform
