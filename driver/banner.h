// The start-up banner: a box naming the product, its version and its maker,
// drawn once and left on the screen for the whole run.
#pragma once

#include <cstdint>

#include "core/counted_string.h"

namespace tb {

// The unit's state, assigned whole by ShowBanner.
struct BannerState {
    CountedString<32> VersionText;
    CountedString<23> SerialText;
    // The version that version-3 data carry in their settings record.
    uint8_t VersionMajor = 0;
    uint8_t VersionMinor = 0;
    bool operator==(const BannerState&) const = default;
};
inline BannerState Banner;

// Sets the version constants, clears the current window (the whole screen
// at start-up) and draws the banner on rows 5 to 14 and 17, in the colours
// of the current scheme. The cursor is left hidden.
void ShowBanner();

}  // namespace tb
