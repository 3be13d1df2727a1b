// The window mover: an arrow key moves the current window one cell,
// carrying its image on the screen, and marks the configuration changed so
// that the new place is saved.
#pragma once

namespace tb {

// Moves the current window (the GROUPS / ITEMS box when one of its panes is
// current) one cell in the direction of the arrow key in Key. A move that
// would take its frame off columns 1 to 80 or rows 1 to 22, or a key that is
// no arrow, beeps 200 Hz for 300 ms and changes nothing.
void MoveWindow();

}  // namespace tb
