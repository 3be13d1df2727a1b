/*
 * Takes a window's image off the screen, shifts its rectangle in VideoLayer.WindowTable and puts
 * the image back at the new place. MoveWindow takes the key and the current window from shared
 * state, and ChooseMove settles direction and limits before anything is changed. Shift works on
 * one table entry, so windows that belong together are shifted one after another.
 */
#include "popups/window_mover.h"

#include <cstdint>

#include "layouts/config_record.h"
#include "popups/amount_entry.h"
#include "popups/calculator.h"
#include "popups/layout_tables.h"
#include "screen/keyboard.h"
#include "screen/video.h"

namespace tb {

namespace {

struct Move {
    int Columns;
    int Rows;
};

// The move that Key asks of a window, or none when it is not allowed.
bool ChooseMove(const WindowRect& rect, Move& move) {
    switch (Keyboard.Key) {
        case Keys::Up:
            move = {0, -1};
            // The frame lies one cell outside the rectangle: with Top at 2 it is on row 1 already.
            return rect.Top > 2;
        case Keys::Down:
            move = {0, 1};
            return rect.Bottom < 21;
        case Keys::Left:
            move = {-1, 0};
            return rect.Left > 2;
        case Keys::Right:
            move = {1, 0};
            return rect.Right < 79;
        default:
            return false;
    }
}

void Shift(uint16_t window, Move move) {
    const WindowRect& rect = VideoLayer.WindowTable[window];
    auto add = [](uint8_t value, int by) { return static_cast<uint8_t>(value + by); };
    SetWindowRect(window, {add(rect.Left, move.Columns), add(rect.Top, move.Rows),
                           add(rect.Right, move.Columns), add(rect.Bottom, move.Rows)});
}

}  // namespace

void MoveWindow() {
    uint16_t window = VideoLayer.CurrentWindow;
    if (window == GroupsPaneWindow || window == ItemsPaneWindow) window = GroupsItemsWindow;
    Move move{};
    if (!ChooseMove(VideoLayer.WindowTable[window], move)) {
        Beep(200, 300);
        return;
    }
    // This swap needs the old rectangle, to bring back what the window covered; the second one
    // needs the new.
    SwapWindowImage(window);
    ConfigUnit.ConfigChanged = true;
    Shift(window, move);
    if (window == GroupsItemsWindow) {
        Shift(GroupsPaneWindow, move);
        Shift(ItemsPaneWindow, move);
    }
    if (window == CalculatorWindow) Shift(RegistersWindow, move);
    SwapWindowImage(window);
    // WinX and WinY count from the window's corner, so the cursor has to be placed again once that
    // corner has moved.
    GotoWin(VideoLayer.WinX, VideoLayer.WinY);
}

}  // namespace tb
