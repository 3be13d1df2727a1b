/*
 * Builds the start-up box line by line as strings that carry their own colour switches, and writes
 * each at a fixed window position. ShowBanner resets and fills the shared Banner state first and
 * then draws from it, so the version and serial on the screen are the stored ones.
 */
#include "driver/banner.h"

#include <string>
#include <string_view>

#include "core/unit_state.h"
#include "screen/message_lines.h"
#include "screen/video.h"

namespace tb {

namespace {

[[maybe_unused]] const bool Registered = RegisterUnitState("banner", Banner);

// With its two bars the box is 34 cells wide, columns 23 to 56.
constexpr uint8_t BoxColumn = 23;
constexpr std::size_t BoxInside = 32;

constexpr std::string_view ProductName = "T A L L Y B O O K";
constexpr std::string_view MakerName = "Brightwater Ledger Works";
constexpr std::string_view MakerBox = "P.O. Box 1989";
constexpr std::string_view MakerTown = "Elmwood Falls 00000";

// Code page 437 box drawing.
constexpr char Vertical = '\xBA';
constexpr char Horizontal = '\xCD';

std::string Blanks(std::size_t count) {
    return std::string(count, ' ');
}

// A full-width line of the frame between two corner or tee characters.
std::string Rule(char left, char right) {
    return left + std::string(BoxInside, Horizontal) + right;
}

// A line of the box holding a highlighted text of the full inside width.
std::string Framed(std::string_view inside) {
    std::string line(1, Vertical);
    line += MessageLines.HighlightSwitch.View();
    line += inside;
    line += MessageLines.NormalSwitch.View();
    return line + Vertical;
}

std::string Centred(std::string_view text) {
    // An odd blank goes to the right: 17 characters in 32 leave 15, split 7 and 8. A text longer
    // than 32 would wrap these unsigned counts, so it must fit.
    const std::size_t left = (BoxInside - text.size()) / 2;
    return Blanks(left) + std::string(text) + Blanks(BoxInside - text.size() - left);
}

void WriteBoxLine(uint8_t row, const std::string& line) {
    GotoWin(BoxColumn, row);
    // Starting in the normal colour makes the left bar independent of what was written before.
    WriteColourText(std::string(MessageLines.NormalSwitch.View()) + line);
}

}  // namespace

void ShowBanner() {
    SetCursorShape(HiddenCursor);
    Banner = {};
    Banner.VersionMajor = 3;
    Banner.VersionMinor = 5;
    Banner.VersionText.Assign(" Version 3.05     February 1989 ");
    Banner.SerialText.Assign("Serial 000-0000");
    ClearWindow();

    WriteBoxLine(5, Rule('\xC9', '\xBB'));
    WriteBoxLine(6, Framed(Centred(ProductName)));
    WriteBoxLine(7, Rule('\xCC', '\xB9'));
    WriteBoxLine(8, Framed(Banner.VersionText.View()));
    // Only the serial is highlighted here, so this row is not built with Framed. Its widths must
    // add up to 32: 8 blanks, 15 characters, 9 blanks.
    std::string serial = Vertical + Blanks(8);
    serial += MessageLines.HighlightSwitch.View();
    serial += Banner.SerialText.View();
    serial += MessageLines.NormalSwitch.View();
    WriteBoxLine(9, serial + Blanks(9) + Vertical);
    WriteBoxLine(10, Rule('\xCC', '\xB9'));
    WriteBoxLine(11, Framed(Centred(MakerName)));
    WriteBoxLine(12, Framed(Centred(MakerBox)));
    WriteBoxLine(13, Framed(Centred(MakerTown)));
    WriteBoxLine(14, Rule('\xC8', '\xBC'));

    GotoWin(35, 17);
    WriteColourText(std::string(MessageLines.HighlightSwitch.View()) + "B A S I C");
}

}  // namespace tb
