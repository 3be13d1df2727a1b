// What to redraw: the cells of video memory that differ from what the
// terminal shows, as runs along a row.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/machine/machine.h"

namespace tb::platform {

using VideoCells = std::array<uint8_t, VideoBytes>;

// Cells Col to Col + Length - 1 of a row, 0-based.
struct CellRun {
    int Row = 0;
    int Col = 0;
    int Length = 0;
    bool operator==(const CellRun&) const = default;
};

// The runs of cells whose character or attribute differs between shown and
// wanted, left to right and top to bottom; with shown null (nothing on the
// terminal is known) every row is one run. runs is replaced.
void ChangedRuns(const VideoCells* shown, const VideoCells& wanted, std::vector<CellRun>& runs);

}  // namespace tb::platform
