// How the PC's display is shown on a terminal: the look of each attribute
// byte in colour and on a monochrome display, and the cursor's shape.
#pragma once

#include <cstdint>

namespace tb::platform {

struct Look {
    uint8_t Fg = 7;  // terminal colour numbers (0-7, or 8-15 for bright)
    uint8_t Bg = 0;
    bool Bold = false;
    bool Underline = false;
    bool Reverse = false;
    bool Blink = false;
    bool Hidden = false;  // not displayed: shown as a blank
    bool operator==(const Look&) const = default;
};

// An attribute in colour. With sixteenColours the intensity bit gives a
// bright foreground colour, otherwise bold.
Look ColourLook(uint8_t attr, bool sixteenColours);

// An attribute as a monochrome display shows it: black on black is not
// shown, a light background (or any background behind black) is reverse
// video, foreground 1 on black is underlined, the intensity bit is bold.
Look MonoLook(uint8_t attr);

enum class CursorLook : uint8_t { Hidden, Underline, Block };

// The cursor of the given scan lines: a cursor of one or two lines at the
// bottom of the cell is an underline, a taller one (the insert mode of the
// field editor) a block.
CursorLook CursorLookOf(bool hidden, uint8_t startLine, uint8_t endLine);

}  // namespace tb::platform
