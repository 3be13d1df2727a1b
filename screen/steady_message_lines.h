// The message lines drawn again by their changed characters: the fast path
// beside ShowMessageLines' plain drawing. A drawing that starts from the
// state the last one left (apart from its cells), with both rows as they
// were left, the same line 1 and a line 2 that differs only in characters,
// not in colour switches, ends as the whole drawing would when those
// characters' cells are written. The message lines' tests compare the two
// after every kind of change between drawings.
#pragma once

#include <string_view>

#include "screen/video.h"

namespace tb {

// Draws line 2's changed characters over the last drawing; false, having
// changed nothing, when the plain drawing is needed.
bool RedrawSteady(std::string_view line1, std::string_view line2);
// After a plain drawing that started from entry: whether it can be drawn
// again this way, and the screen marked steady when it can.
void RememberSteady(const VideoSnapshot& entry, std::string_view line1, std::string_view line2);
// The start-up: no drawing remembered.
void ForgetSteadyDrawing();
bool SteadyDrawingValid();

}  // namespace tb
