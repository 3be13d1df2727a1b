// Saving, restoring and exchanging the cells of a window rectangle, so that
// a pop-up leaves the screen under it intact, and recolouring a run of cells
// at the output position for a while.
//
// A buffer holds the region's cells row after row with no gap, each cell a
// character byte then an attribute byte. Each transfer uses the region up
// (it moves RegionOffset down and counts RegionRows to 0), so every transfer
// needs its own SetRegion just before it.
#pragma once

#include <cstdint>

#include "core/counted_string.h"

namespace tb {

// The unit's state, assigned whole by StartScreenRegions.
struct ScreenRegionsState {
    uint16_t RegionOffset = 0;     // byte offset in video memory of the region's top-left cell
    uint16_t RegionCols = 0;       // region width in cells
    uint16_t RegionRows = 0;       // region height in rows
    CountedString<80> SavedAttrs;  // attributes replaced by HighlightCells
    bool operator==(const ScreenRegionsState&) const = default;
};
inline ScreenRegionsState ScreenRegions;

// No region set and no cells highlighted.
void StartScreenRegions();

// Selects the rectangle of a window (widened by one cell all round if framed).
void SetRegion(uint16_t window, bool framed);
// Swaps the region's cells with the buffer's.
void ExchangeRegion(uint8_t* buffer);
// Copies the region's cells into buffer.
void SaveRegion(uint8_t* buffer);
// Copies buffer back into the region's cells.
void RestoreRegion(const uint8_t* buffer);
// Recolours count (at most 80) cells from the output position, keeping their
// attributes in SavedAttrs; characters stay.
void HighlightCells(uint8_t attr, uint8_t count);
// Puts SavedAttrs back from the output position, which must be where it was
// for HighlightCells.
void RestoreCells();

}  // namespace tb
