// The glyphs of the PC's character set (IBM code page 437), shared by both
// machines to show video memory on a UTF-8 terminal or in a text file, and
// by the terminal's key decoder to read typed characters back.
#pragma once

#include <cstdint>

namespace tb::platform {

// The Unicode character of a code page 437 byte, as UTF-8. 0 and 255 show
// as a blank, as they do on the PC's screen.
const char* Cp437ToUtf8(uint8_t ch);

// The same glyph as one Unicode code point.
uint32_t Cp437ToUnicode(uint8_t ch);

// The byte above 127 whose glyph is the code point; false for a code point
// below 128 or one the code page does not hold.
bool Cp437FromUnicode(uint32_t code, uint8_t& ch);

}  // namespace tb::platform
