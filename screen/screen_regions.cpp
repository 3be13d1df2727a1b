/*
 * Copies rectangles of screen cells to and from buffers, and recolours a run of cells at the
 * output position. SetRegion turns a window into an offset and a size in ScreenRegions, and the
 * next exchange, save or restore uses that up, so each of them needs a SetRegion of its own.
 * Buffers hold character and attribute for each cell, row after row.
 */
#include "screen/screen_regions.h"

#include "core/unit_state.h"
#include "platform/machine/machine.h"
#include "screen/video.h"

namespace tb {

namespace {

// The variable exists only to have the registration run during static initialisation.
[[maybe_unused]] const bool Registered = RegisterUnitState("screen_regions", ScreenRegions);

// The offset of the output position's cell.
uint16_t OutputCellOffset() {
    return static_cast<uint16_t>(VideoLayer.CursorRow * platform::RowBytes +
                                 VideoLayer.CursorCol * 2);
}

// Walks the region row by row, handing each screen cell offset with its
// cell in the buffer to visit, and uses the region up as it goes.
template <typename Buffer, typename Visit>
void WalkRegion(Buffer* buffer, Visit visit) {
    // RegionRows ends at 0, so a second walk without SetRegion visits nothing.
    while (ScreenRegions.RegionRows > 0) {
        uint16_t offset = ScreenRegions.RegionOffset;
        for (uint16_t col = 0; col < ScreenRegions.RegionCols; ++col) {
            visit(offset, buffer);
            offset = static_cast<uint16_t>(offset + 2);
            buffer += 2;
        }
        ScreenRegions.RegionOffset =
            static_cast<uint16_t>(ScreenRegions.RegionOffset + platform::RowBytes);
        --ScreenRegions.RegionRows;
    }
}

}  // namespace

// Window edges count from 1 and include both ends. A framed window needs a free cell on every
// side, or the ring would leave the screen.
void SetRegion(uint16_t window, bool framed) {
    const WindowRect& rect = VideoLayer.WindowTable[window];
    // The frame ring lies one cell outside the window on every side.
    const int grow = framed ? 1 : 0;
    const int top = rect.Top - 1 - grow;
    const int left = rect.Left - 1 - grow;
    // Window {1, 24, 80, 25} without frame gives 23 * 160 + 0 = 3680, with 2 rows of 80 columns.
    ScreenRegions.RegionOffset = static_cast<uint16_t>(top * platform::RowBytes + left * 2);
    ScreenRegions.RegionRows = static_cast<uint16_t>(rect.Bottom - rect.Top + 1 + 2 * grow);
    ScreenRegions.RegionCols = static_cast<uint16_t>(rect.Right - rect.Left + 1 + 2 * grow);
}

void ExchangeRegion(uint8_t* buffer) {
    WalkRegion(buffer, [](uint16_t offset, uint8_t* cell) {
        // The screen cell is read before it is overwritten; its low byte is the character, its
        // high byte the attribute.
        const uint16_t screen = ReadCell(offset);
        const uint8_t character = cell[0];
        const uint8_t attr = cell[1];
        cell[0] = static_cast<uint8_t>(screen & 0xFF);
        cell[1] = static_cast<uint8_t>(screen >> 8);
        WriteCell(offset, character, attr);
    });
    platform::TheMachine().NoteVideoWrite();
}

void SaveRegion(uint8_t* buffer) {
    WalkRegion(buffer, [](uint16_t offset, uint8_t* cell) {
        const uint16_t screen = ReadCell(offset);
        cell[0] = static_cast<uint8_t>(screen & 0xFF);
        cell[1] = static_cast<uint8_t>(screen >> 8);
    });
}

void RestoreRegion(const uint8_t* buffer) {
    WalkRegion(buffer,
               [](uint16_t offset, const uint8_t* cell) { WriteCell(offset, cell[0], cell[1]); });
    platform::TheMachine().NoteVideoWrite();
}

void HighlightCells(uint8_t attr, uint8_t count) {
    uint16_t offset = OutputCellOffset();
    // There is one set of saved attributes, so a second highlight before RestoreCells replaces the
    // first.
    ScreenRegions.SavedAttrs.SetLength(count);
    for (uint8_t i = 0; i < ScreenRegions.SavedAttrs.Length; ++i) {
        ScreenRegions.SavedAttrs.Chars[i] = static_cast<char>(ReadAttr(offset));
        WriteAttr(offset, attr);
        offset = static_cast<uint16_t>(offset + 2);
    }
    platform::TheMachine().NoteVideoWrite();
}

// The output position must be the one HighlightCells started from, as it is not saved with the
// attributes.
void RestoreCells() {
    uint16_t offset = OutputCellOffset();
    for (uint8_t i = 0; i < ScreenRegions.SavedAttrs.Length; ++i) {
        WriteAttr(offset, static_cast<uint8_t>(ScreenRegions.SavedAttrs.Chars[i]));
        offset = static_cast<uint16_t>(offset + 2);
    }
    platform::TheMachine().NoteVideoWrite();
}

void StartScreenRegions() {
    ScreenRegions = {};
}

}  // namespace tb
