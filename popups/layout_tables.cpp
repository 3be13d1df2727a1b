/*
 * Builds the header lines, window rectangles and cell images of the list screens and pop-ups, and
 * swaps those images with the screen. BuildLayoutTables takes window corners from
 * VideoLayer.WindowTable and colours from ConfigUnit, pulls the corners inside the work area, and
 * writes rectangles and images of matching size. SwapWindowImage depends on that match, because it
 * selects a region by window number and exchanges it with a buffer of fixed size. A build must
 * therefore come before the first swap, and must not run while a window is shown, since its image
 * then holds the screen saved from under it.
 */
#include "popups/layout_tables.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "core/unit_state.h"
#include "input/dates.h"
#include "layouts/config_record.h"
#include "popups/calculator.h"
#include "popups/help_viewer.h"
#include "screen/screen_regions.h"
#include "screen/video.h"
#include "screen/window_image.h"

namespace tb {

namespace {

// The flag is never read; initialising it is what runs the registration.
[[maybe_unused]] const bool Registered = RegisterUnitState("layout_tables", LayoutTables);

constexpr uint8_t WorkAreaAttr = 0x07;
constexpr uint8_t CalculatorTextAttr = 0x07;

// Narrows modulo 256, so callers must keep values in range: after fitting, a framed window's edges
// run from 2 to 79.
uint8_t Byte(int value) {
    return static_cast<uint8_t>(value);
}

std::string Lines(std::size_t count) {
    return std::string(count, '\xCD');
}

void StoreHeaderLines() {
    // These pieces add up to exactly 79 characters (5+4+14+25+6+6+8+3+8), so nothing is cut off
    // here.
    LayoutTables.RegisterColumnsHeader.Assign("Date " + Lines(4) + "  Description " + Lines(25) +
                                              " Cat. " + Lines(6) + " Amount " + Lines(3) +
                                              " Balance");
    // Made from texts of 80 characters; the lines keep the first 79.
    LayoutTables.AccountColumnsHeader.Assign(Lines(5) + " Account Name " + Lines(8) + " Number " +
                                             Lines(9) + "  Type " + Lines(6) + " Records " +
                                             Lines(3) + " Balance " + Lines(2));
    // This text also has 80 characters, so of the two line characters at its end one is kept.
    LayoutTables.BillColumnsHeader.Assign(Lines(5) + " Description " + Lines(8) + " Due  " +
                                          Lines(9) + " Pay By " + Lines(3) + " Amount Due " +
                                          Lines(5) + " Balance " + Lines(2));
}

// Fills an image row by row from its texts, each cell's attribute by
// rule(row, column, character).
template <typename Image, typename Rule>
void FillImage(Image& image, const std::string* rows, Rule rule) {
    // The caller must supply RowCount texts of at least ColCount characters each; neither length
    // is checked. In the 61-column GROUPS / ITEMS image, row 3, column 27 is cell 210, so its
    // character is byte 420 and its attribute byte 421.
    for (std::size_t r = 0; r < Image::RowCount; ++r) {
        for (std::size_t c = 0; c < Image::ColCount; ++c) {
            const char ch = rows[r][c];
            uint8_t* cell = image.Cells.data() + (r * Image::ColCount + c) * 2;
            cell[0] = static_cast<uint8_t>(ch);
            cell[1] = rule(r, c, ch);
        }
    }
}

// Bars at both ends of a row with the inside between them.
std::string Barred(std::string_view inside) {
    return "\xB3" + std::string(inside) + "\xB3";
}

void FillGroupsItemsImage(const std::array<uint8_t, ConfigColourCount>& ca) {
    std::string rows[12];
    // Each row must come to 61 characters, with the divider in column 27 on all twelve: here
    // 1+8+10+8 characters stand before it and 12+9+11+1 after it.
    rows[0] = "\xD5" + Lines(8) + "\xAF GROUPS \xAE" + Lines(8) + "\xD1" + Lines(12) +
              "\xAF ITEMS \xAE" + Lines(11) + "\xB8";
    for (int r = 1; r <= 10; ++r)
        rows[r] = Barred(std::string(26, ' ') + "\xB3" + std::string(32, ' '));
    rows[11] = "\xD4" + Lines(26) + "\xCF" + Lines(17) + " ESC to Exit " + Lines(2) + "\xBE";
    FillImage(LayoutTables.GroupsItemsImage, rows,
              [&ca](std::size_t r, std::size_t c, char ch) -> uint8_t {
                  // The top and bottom rows are tested by number because their texts contain
                  // blanks, which would otherwise take a pane's colour. Inside, any character
                  // other than a blank is a bar.
                  if (r == 0 || r == 11 || ch != ' ') return ca[17];
                  // Columns 1 to 26 are the GROUPS pane and 28 to 59 the ITEMS pane; the bar in
                  // column 27 has already been dealt with.
                  return c <= 26 ? ca[21] : ca[22];
              });
}

void FillAccountsImage(const std::array<uint8_t, ConfigColourCount>& ca) {
    FillFramedImage(LayoutTables.AccountsImage.Cells.data(), LayoutTables.AccountsImage.RowCount,
                    LayoutTables.AccountsImage.ColCount,
                    "\xD5" + Lines(4) + "\xAF ACCOUNTS \xAE" + Lines(4) + "\xB8",
                    "\xD4" + Lines(20) + "\xBE", ca[12], ca[24]);
}

void FillSearchCriteriaImage(const std::array<uint8_t, ConfigColourCount>& ca) {
    const std::string blank(50, ' ');
    std::string rows[9] = {
        "\xD5" + Lines(16) + "\xAF SEARCH CRITERIA \xAE" + Lines(15) + "\xB8",
        Barred("        Date:                                     "),
        Barred(blank),
        Barred(" Description:                                     "),
        Barred(blank),
        Barred("    Category:                   Clear:            "),
        Barred(blank),
        Barred("      Amount:                   Range:            "),
        "\xD4" + Lines(50) + "\xBE",
    };
    FillImage(LayoutTables.SearchCriteriaImage, rows,
              [&ca](std::size_t r, std::size_t, char ch) -> uint8_t {
                  // The cast matters where char is signed: the bar '\xB3' would be negative and
                  // fail the comparison. The bottom row needs no test of its own, as its
                  // characters all lie above 126, while the title's letters do need the test for
                  // row 0.
                  return r == 0 || static_cast<uint8_t>(ch) > 126 ? ca[16] : ca[6];
              });
}

void FillWorkAreaImage() {
    const WindowRect& area = VideoLayer.WindowTable[WorkAreaWindow];
    // The limits of 25 and 80 keep the loop inside the buffer, whatever the window table holds.
    const std::size_t rows = std::min<std::size_t>(Byte(area.Bottom - area.Top + 1), 25);
    const std::size_t cols = std::min<std::size_t>(Byte(area.Right - area.Left + 1), 80);
    LayoutTables.WorkAreaImage.Cells.fill(0);
    // Cells are packed at the window's own width, not at 80 per row, and those past rows * cols
    // stay zero. A window of 22 by 80 fills 1760 cells, the first 3520 of 4000 bytes.
    for (std::size_t cell = 0; cell < rows * cols; ++cell) {
        LayoutTables.WorkAreaImage.Cells[cell * 2] = ' ';
        LayoutTables.WorkAreaImage.Cells[cell * 2 + 1] = WorkAreaAttr;
    }
}

// The top-left interior corner of a framed window of width by height cells,
// moved where needed so that the window and its frame lie within the work
// area (columns 1 to 80, rows 1 to 22), where the window mover keeps them:
// every corner the mover can make stays as it is.
WindowCorner FittedCorner(uint16_t window, int width, int height) {
    // The limits leave one cell for the frame on each side. For a width of 59 the last left column
    // is 21: the interior ends at 79 and the frame at 80. std::clamp needs its lower limit not
    // above its upper one, so a window may be at most 78 wide and 20 high.
    const WindowRect& rect = VideoLayer.WindowTable[window];
    return {Byte(std::clamp<int>(rect.Left, 2, 80 - width)),
            Byte(std::clamp<int>(rect.Top, 2, 22 - height))};
}

// Sets a framed window of width by height cells at its fitted corner.
void PlaceWindow(uint16_t window, int width, int height) {
    const WindowCorner corner = FittedCorner(window, width, height);
    SetWindowRect(window, {corner.Column, corner.Row, Byte(corner.Column + width - 1),
                           Byte(corner.Row + height - 1)});
}

void SetGroupsItemsWindows() {
    PlaceWindow(GroupsItemsWindow, 59, 10);
    // Read after PlaceWindow, so that the panes follow the fitted corner. The 59 columns split
    // into 26 for GROUPS, one for the divider and 32 for ITEMS: a box at column 2 gives 2 to 27
    // and 29 to 60.
    const WindowRect box = VideoLayer.WindowTable[GroupsItemsWindow];
    SetWindowRect(GroupsPaneWindow, {box.Left, box.Top, Byte(box.Left + 25), box.Bottom});
    SetWindowRect(ItemsPaneWindow, {Byte(box.Left + 27), box.Top, box.Right, box.Bottom});
}

}  // namespace

void BuildLayoutTables() {
    LayoutTables = {};
    const auto& ca = ConfigUnit.Config.ColourAttributes;
    StoreHeaderLines();

    // The sizes passed to FittedCorner are interior sizes without the frame. They have to agree
    // with what the Build functions lay out, or the limits would be wrong.
    const WindowCorner calendar = FittedCorner(CalendarWindow, 28, 10);
    BuildCalendarWindow(ca[14], ca[23], calendar.Column, calendar.Row);
    const WindowCorner help = FittedCorner(HelpWindow, 58, 11);
    BuildHelpWindow(ca[9], ca[0], ca[1], ca[2], help.Column, help.Row);
    const WindowCorner calculator = FittedCorner(CalculatorWindow, 18, 15);
    BuildCalculatorWindows(ca[8], CalculatorTextAttr, calculator.Column, calculator.Row);

    SetGroupsItemsWindows();
    // MeasureWindow leaves its result in the shared VideoLayer.WindowHeight, so it must follow the
    // placing of the window and be read before the next measurement.
    MeasureWindow(GroupsItemsWindow);
    LayoutTables.CategoryListRows = VideoLayer.WindowHeight;
    FillGroupsItemsImage(ca);
    FillWorkAreaImage();

    PlaceWindow(AccountsBoxWindow, 20, 12);
    FillAccountsImage(ca);
    MeasureWindow(AccountsBoxWindow);
    LayoutTables.AccountListRows = VideoLayer.WindowHeight;

    PlaceWindow(SearchCriteriaWindow, 50, 7);
    FillSearchCriteriaImage(ca);
}

void SwapWindowImage(uint16_t window) {
    // The region takes in the frame for every window but the work area, whose image has none. It
    // is selected before the switch so that windows without an image get theirs too.
    SetRegion(window, window != WorkAreaWindow);
    uint8_t* image = nullptr;
    switch (window) {
        case HelpWindow:
            image = HelpViewer.HelpImage.data();
            break;
        case CalculatorWindow:
            image = Calculator.CalculatorImage.data();
            break;
        case CalendarWindow:
            image = Dates.CalendarImage.data();
            break;
        case WorkAreaWindow:
            image = LayoutTables.WorkAreaImage.Cells.data();
            break;
        case GroupsItemsWindow:
            image = LayoutTables.GroupsItemsImage.Cells.data();
            break;
        case AccountsBoxWindow:
            image = LayoutTables.AccountsImage.Cells.data();
            break;
        case SearchCriteriaWindow:
            image = LayoutTables.SearchCriteriaImage.Cells.data();
            break;
        default:
            return;
    }
    // The exchange undoes itself when repeated, so the same call shows and hides. Overlapping
    // windows must be hidden in the reverse order of showing, as each image holds what lay beneath
    // it.
    ExchangeRegion(image);
}

}  // namespace tb
