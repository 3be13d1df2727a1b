#include "platform/machine/display_looks.h"

#include <gtest/gtest.h>

namespace tb::platform {
namespace {

Look MakeLook(uint8_t fg, uint8_t bg, bool bold = false, bool underline = false,
              bool reverse = false, bool blink = false, bool hidden = false) {
    return Look{fg, bg, bold, underline, reverse, blink, hidden};
}

TEST(DisplayLooksTest, ColourAttributesInTerminalColours) {
    struct Case {
        uint8_t Attr;
        bool Sixteen;
        Look Expected;
    };
    const Case cases[] = {
        {0x07, false, MakeLook(7, 0)},        // light grey on black
        {0x01, false, MakeLook(4, 0)},        // blue is the terminal's 4
        {0x04, false, MakeLook(1, 0)},        // red is the terminal's 1
        {0x06, false, MakeLook(3, 0)},        // brown is the terminal's yellow
        {0x03, false, MakeLook(6, 0)},        // cyan
        {0x70, false, MakeLook(0, 7)},        // black on light grey
        {0x1E, false, MakeLook(3, 4, true)},  // yellow on blue, bold without 16 colours
        {0x1E, true, MakeLook(11, 4)},        // the same as a bright colour
        {0x0F, true, MakeLook(15, 0)},        // bright white
        {0x8F, false, MakeLook(7, 0, true, false, false, true)},  // blinking bright white
        {0xC2, true, MakeLook(2, 1, false, false, false, true)},  // blink bit with red ground
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColourLook(c.Attr, c.Sixteen), c.Expected)
            << "attribute " << int(c.Attr) << (c.Sixteen ? " in 16 colours" : "");
    }
}

TEST(DisplayLooksTest, MonochromeAttributes) {
    struct Case {
        uint8_t Attr;
        Look Expected;
    };
    const Case cases[] = {
        {0x07, MakeLook(7, 0)},                                    // normal
        {0x0F, MakeLook(7, 0, true)},                              // bright
        {0x01, MakeLook(7, 0, false, true)},                       // underline
        {0x09, MakeLook(7, 0, true, true)},                        // bright underline
        {0x70, MakeLook(7, 0, false, false, true)},                // reverse
        {0x71, MakeLook(7, 0, false, false, true)},                // light ground wins
        {0x10, MakeLook(7, 0, false, false, true)},                // black on any ground
        {0x00, MakeLook(7, 0, false, false, false, false, true)},  // not shown
        {0x87, MakeLook(7, 0, false, false, false, true)},         // blinking
        {0x17, MakeLook(7, 0)},                                    // grey on blue: normal
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MonoLook(c.Attr), c.Expected) << "attribute " << int(c.Attr);
    }
}

TEST(DisplayLooksTest, CursorScanLinesGiveItsShape) {
    struct Case {
        bool Hidden;
        uint8_t Start, End;
        CursorLook Expected;
    };
    const Case cases[] = {
        {false, 6, 7, CursorLook::Underline},    // normal, colour adapter
        {false, 12, 13, CursorLook::Underline},  // normal, monochrome
        {false, 4, 7, CursorLook::Block},        // insert mode, colour adapter
        {false, 7, 13, CursorLook::Block},       // insert mode, monochrome
        {true, 32, 0, CursorLook::Hidden},      {true, 4, 7, CursorLook::Hidden},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CursorLookOf(c.Hidden, c.Start, c.End), c.Expected)
            << int(c.Start) << "-" << int(c.End) << (c.Hidden ? " hidden" : "");
    }
}

}  // namespace
}  // namespace tb::platform
