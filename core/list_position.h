// The state of a scrolling list: the range of entries, the ones shown, the
// selected one and its row in the list window.
#pragma once

#include <cstdint>

namespace tb {

struct ListPosition {
    int32_t First{};
    int32_t Last{};
    int32_t Top{};     // first entry shown
    int32_t Bottom{};  // last entry shown
    int32_t Current{};
    int16_t PageRows{};  // height of the list window
    int16_t Row{};       // row of Current in the list window
    bool operator==(const ListPosition&) const = default;
};

}  // namespace tb
