/*
 * Compares two screens row by row and gathers the changed cells into runs. Equal rows are
 * dismissed with one memcmp, so cells are compared singly only in rows that differ.
 */
#include "platform/machine/screen_diff.h"

#include <cstring>

namespace tb::platform {

void ChangedRuns(const VideoCells* shown, const VideoCells& wanted, std::vector<CellRun>& runs) {
    runs.clear();
    for (int row = 0; row < ScreenRows; ++row) {
        if (shown == nullptr) {
            runs.push_back({row, 0, ScreenCols});
            continue;
        }
        const int rowStart = row * RowBytes;
        if (std::memcmp(shown->data() + rowStart, wanted.data() + rowStart, RowBytes) == 0) {
            continue;
        }
        int runStart = -1;
        // Goes one step past the last column, where changed is false without reading a cell, to
        // close a run reaching the edge: a change at column 79 is pushed at column 80 with length
        // 1.
        for (int col = 0; col <= ScreenCols; ++col) {
            int offset = rowStart + col * 2;
            bool changed = col < ScreenCols && ((*shown)[offset] != wanted[offset] ||
                                                (*shown)[offset + 1] != wanted[offset + 1]);
            if (changed && runStart < 0) runStart = col;
            if (!changed && runStart >= 0) {
                runs.push_back({row, runStart, col - runStart});
                runStart = -1;
            }
        }
    }
}

}  // namespace tb::platform
