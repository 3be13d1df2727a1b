#include "platform/machine/display_looks.h"

#include <array>

namespace tb::platform {

namespace {

// PC colour numbers run black, blue, green, cyan, red, magenta, brown, grey;
// the terminal's run black, red, green, yellow, blue, magenta, cyan, white.
constexpr std::array<uint8_t, 8> TerminalColourOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

Look ColourLook(uint8_t attr, bool sixteenColours) {
    Look look;
    look.Fg = TerminalColourOfPc[attr & 7];
    look.Bg = TerminalColourOfPc[(attr >> 4) & 7];
    if ((attr & 0x08) != 0) {
        if (sixteenColours) {
            look.Fg = static_cast<uint8_t>(look.Fg + 8);
        } else {
            look.Bold = true;
        }
    }
    look.Blink = (attr & 0x80) != 0;
    return look;
}

Look MonoLook(uint8_t attr) {
    Look look;
    int fg = attr & 7;
    int bg = (attr >> 4) & 7;
    look.Bold = (attr & 0x08) != 0;
    look.Blink = (attr & 0x80) != 0;
    if (fg == 0 && bg == 0) {
        look.Hidden = true;
    } else if (bg == 7 || (fg == 0 && bg != 0)) {
        look.Reverse = true;
    } else if (fg == 1 && bg == 0) {
        look.Underline = true;
    }
    return look;
}

CursorLook CursorLookOf(bool hidden, uint8_t startLine, uint8_t endLine) {
    if (hidden) return CursorLook::Hidden;
    return startLine + 1 < endLine ? CursorLook::Block : CursorLook::Underline;
}

}  // namespace tb::platform
