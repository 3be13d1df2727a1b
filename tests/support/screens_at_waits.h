// A key reader for the key hook that keeps video memory as it stood at
// each wait for a key, so that a test can look at what a pop-up showed
// while it was open.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/machine/machine.h"
#include "screen/keyboard.h"

namespace tb::testing {

inline std::vector<std::array<uint8_t, platform::VideoBytes>> ScreensAtWaits;

inline void ScreenKeepingReader() {
    ScreensAtWaits.push_back(platform::TheMachine().Cells());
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

// Fills video memory with characters and attributes that differ from cell
// to cell, so that a cell a pop-up fails to give back shows.
inline void FillWithPattern(std::array<uint8_t, platform::VideoBytes>& video) {
    for (std::size_t cell = 0; cell < video.size() / 2; ++cell) {
        video[cell * 2] = static_cast<uint8_t>('a' + cell % 26);
        video[cell * 2 + 1] = static_cast<uint8_t>(cell % 251);
    }
}

// Every cell, character and attribute, as before; row 23 is left out, as
// every wait for a key draws the lock indicators there.
inline void ExpectSameBesideStatusLine(const std::array<uint8_t, platform::VideoBytes>& before,
                                       const std::array<uint8_t, platform::VideoBytes>& after) {
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (i / platform::RowBytes == 22) continue;
        ASSERT_EQ(after[i], before[i]) << "row " << i / platform::RowBytes + 1 << ", column "
                                       << i % platform::RowBytes / 2 + 1;
    }
}

}  // namespace tb::testing
