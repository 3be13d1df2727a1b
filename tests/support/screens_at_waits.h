// A key reader for the key hook that keeps video memory as it stood at
// each wait for a key, so that a test can look at what a pop-up showed
// while it was open.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "screen/keyboard.h"

namespace tb::testing {

inline std::vector<std::array<uint8_t, platform::VideoBytes>> ScreensAtWaits;

inline void ScreenKeepingReader() {
    ScreensAtWaits.push_back(platform::TheMachine().Video);
    GetKey();
}

// The characters of count cells from a 1-based row and column, as the
// screen of a wait showed them.
inline std::string CellsAtWait(std::size_t wait, int row, int col, int count) {
    const auto& video = ScreensAtWaits.at(wait);
    std::string text;
    for (int i = 0; i < count; ++i) {
        text +=
            static_cast<char>(video[static_cast<std::size_t>(((row - 1) * 80 + col - 1 + i) * 2)]);
    }
    return text;
}

inline uint8_t AttrAtWait(std::size_t wait, int row, int col) {
    return ScreensAtWaits.at(wait)[static_cast<std::size_t>(((row - 1) * 80 + col - 1) * 2 + 1)];
}

}  // namespace tb::testing
