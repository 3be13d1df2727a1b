// Saving, restoring and exchanging the cells of a window rectangle, and
// temporarily recolouring a run of cells at the cursor.
#pragma once

#include <cstdint>

#include "core/counted_string.h"

namespace tb {

extern uint16_t RegionOffset;  // byte offset in video memory of the region's top-left cell
extern uint16_t RegionCols;    // region width in cells
extern uint16_t RegionRows;    // region height in rows

extern CountedString<80> SavedAttrs;  // attributes replaced by HighlightCells

// Selects the rectangle of a window (widened by one cell all round if framed).
void SetRegion(uint16_t window, bool framed);
// Swaps the region's cells with the words in buffer.
void ExchangeRegion(uint8_t* buffer);
// Copies the region's cells into buffer.
void SaveRegion(uint8_t* buffer);
// Copies buffer back into the region's cells.
void RestoreRegion(const uint8_t* buffer);
// Recolours count cells from the cursor, remembering their attributes.
void HighlightCells(uint8_t attr, uint8_t count);
// Puts back the attributes remembered by HighlightCells.
void RestoreCells();

}  // namespace tb
