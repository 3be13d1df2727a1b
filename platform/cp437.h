// The glyphs of the PC's character set (IBM code page 437), shared by both
// machines to show video memory on a UTF-8 terminal or in a text file.
#pragma once

#include <cstdint>

namespace platform {

// The Unicode character of a code page 437 byte, as UTF-8. 0 and 255 show
// as a blank, as they do on the PC's screen.
const char* Cp437ToUtf8(uint8_t ch);

}  // namespace platform
