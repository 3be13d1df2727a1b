// The shared screen furniture of the suite's list screens: the column
// header lines of the register, account list and bill screens, the framed
// boxes GROUPS / ITEMS, ACCOUNTS and SEARCH CRITERIA with their window
// images, a blank image of the work area, and the pop-up windows of the
// calendar, the help viewer and the calculator built in their configured
// colours and places.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/counted_string.h"

namespace tb {

constexpr uint16_t GroupsItemsWindow = 12;
constexpr uint16_t GroupsPaneWindow = 13;
constexpr uint16_t ItemsPaneWindow = 14;
constexpr uint16_t AccountsBoxWindow = 20;
constexpr uint16_t SearchCriteriaWindow = 21;

// A window image: rows of cells, each cell a character then its attribute.
template <std::size_t Rows, std::size_t Cols>
struct WindowImage {
    static constexpr std::size_t RowCount = Rows;
    static constexpr std::size_t ColCount = Cols;
    std::array<uint8_t, Rows * Cols * 2> Cells{};
    bool operator==(const WindowImage&) const = default;
};

// The unit's state, assigned whole by BuildLayoutTables.
struct LayoutTablesState {
    CountedString<79> RegisterColumnsHeader;
    CountedString<79> AccountColumnsHeader;
    CountedString<79> BillColumnsHeader;

    WindowImage<12, 61> GroupsItemsImage;    // window 12 with its frame
    WindowImage<14, 22> AccountsImage;       // window 20 with its frame
    WindowImage<9, 52> SearchCriteriaImage;  // window 21 with its frame
    WindowImage<25, 80> WorkAreaImage;       // window 6, no frame; its height is used

    // The number of visible rows of the account list view: the height of
    // the ACCOUNTS box.
    int16_t AccountListRows = 0;

    // The number of visible rows of the category lists (main categories
    // and sub-categories): the height of their shared window.
    int16_t CategoryListRows = 0;
    bool operator==(const LayoutTablesState&) const = default;
};
inline LayoutTablesState LayoutTables;

// Builds the header lines, the calendar, help and calculator windows in the
// configured colours at the places the window table holds, windows 12 to 14,
// 20 and 21 from the corners of 12, 20 and 21, and every image. A corner
// that would put a framed window outside the work area (rows 1 to 22) is
// moved back into it; the window table then holds, and the configuration
// saves, the corner as moved.
void BuildLayoutTables();

// Exchanges a window's image with the screen: a window on the screen goes
// into its image and the screen under it comes back; one that is not there
// is shown. Windows without an image only have their region selected.
void SwapWindowImage(uint16_t window);

}  // namespace tb
