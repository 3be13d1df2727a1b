/*
 * Tests ChangedRuns in two ways: a table of small edits to a blank screen, each with the exact
 * runs expected, and a call with no known screen. In the table test both screens start equal, so
 * the listed changes are the only differences.
 */
#include "platform/machine/screen_diff.h"

#include <gtest/gtest.h>

namespace tb::platform {
namespace {

struct Change {
    int Row, Col;
    bool Attribute;  // the attribute byte changes, else the character
};

// The cases cover merging, gaps, row edges and output order; the last lists its changes out of
// order to show that runs follow the screen.
TEST(ChangedRunsTest, GivesTheRunsOfChangedCells) {
    struct Case {
        const char* Name;
        std::vector<Change> Changes;
        std::vector<CellRun> Runs;
    };
    const Case cases[] = {
        {"nothing changed", {}, {}},
        {"one character", {{3, 10, false}}, {{3, 10, 1}}},
        {"one attribute", {{3, 10, true}}, {{3, 10, 1}}},
        {"neighbours make one run", {{0, 0, false}, {0, 1, true}, {0, 2, false}}, {{0, 0, 3}}},
        {"a gap makes two runs", {{5, 4, false}, {5, 6, false}}, {{5, 4, 1}, {5, 6, 1}}},
        {"the last cell of a row", {{24, 79, false}}, {{24, 79, 1}}},
        {"a run never crosses a row", {{1, 79, false}, {2, 0, false}}, {{1, 79, 1}, {2, 0, 1}}},
        {"rows in order", {{9, 0, true}, {2, 5, true}}, {{2, 5, 1}, {9, 0, 1}}},
    };
    for (const Case& c : cases) {
        VideoCells shown{};
        for (size_t i = 0; i < shown.size(); i += 2) shown[i + 1] = 7;
        VideoCells wanted = shown;
        for (const Change& change : c.Changes) {
            size_t offset = static_cast<size_t>(change.Row * ScreenCols + change.Col) * 2;
            // XOR with a nonzero value always alters the byte: character 0 becomes 0x41, attribute
            // 7 becomes 0x46. Changing the same byte twice in a case would undo it.
            wanted[offset + (change.Attribute ? 1 : 0)] ^= 0x41;
        }
        std::vector<CellRun> runs = {{99, 99, 99}};  // replaced, not added to
        ChangedRuns(&shown, wanted, runs);
        EXPECT_EQ(runs, c.Runs) << c.Name;
    }
}

TEST(ChangedRunsTest, UnknownScreenRedrawsEveryRowWhole) {
    VideoCells wanted{};
    std::vector<CellRun> runs;
    ChangedRuns(nullptr, wanted, runs);
    // ASSERT stops the test here on a wrong count, so the loop below cannot index past the end of
    // runs.
    ASSERT_EQ(runs.size(), static_cast<size_t>(ScreenRows));
    for (int row = 0; row < ScreenRows; ++row) EXPECT_EQ(runs[row], (CellRun{row, 0, ScreenCols}));
}

}  // namespace
}  // namespace tb::platform
