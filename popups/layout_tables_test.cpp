/*
 * Checks the rectangles, images and colours that BuildLayoutTables produces and the exchange done
 * by SwapWindowImage. The fixture gives each colour entry a distinct value and puts the configured
 * corners in the window table; a test may replace the corners, then builds and compares the shared
 * state with literal expectations. Corners must be set before the build, which reads them and
 * writes the fitted rectangles back to the same table. The swap tests also compare the whole
 * screen before and after, so that a region and image of different sizes would show up.
 */
#include "popups/layout_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>

#include "input/dates.h"
#include "layouts/config_record.h"
#include "popups/amount_entry.h"
#include "popups/calculator.h"
#include "popups/help_viewer.h"
#include "screen/video.h"
#include "support/machine_fixture.h"
#include "support/screen_state.h"

namespace tb {
namespace {

// The configured windows' corners in the order the record keeps them:
// 12, 2, 3, 20, 21 and 5, at their default places.
constexpr std::array<WindowCorner, ConfigWindowCount> DefaultCorners = {
    {{2, 2}, {11, 6}, {15, 6}, {29, 5}, {15, 14}, {48, 2}}};

// Collects the even bytes of a row, the characters, so that a whole row can be compared as one
// string.
template <typename Image>
std::string ImageRow(const Image& image, std::size_t row) {
    std::string text;
    for (std::size_t c = 0; c < Image::ColCount; ++c) {
        text += static_cast<char>(image.Cells[(row * Image::ColCount + c) * 2]);
    }
    return text;
}

// The + 1 picks the attribute, the second byte of the cell's pair. Rows and columns count from 0
// and include the frame.
template <typename Image>
uint8_t ImageAttr(const Image& image, std::size_t row, std::size_t col) {
    return image.Cells[(row * Image::ColCount + col) * 2 + 1];
}

// Repeats the unit's helper, which has internal linkage and cannot be called from here.
std::string Lines(std::size_t count) {
    return std::string(count, '\xCD');
}

class LayoutTablesTest : public testing::MachineFixture {
  protected:
    void SetUp() override {
        // The base set-up goes first, so that the colours and corners below are laid over the
        // state it leaves.
        MachineFixture::SetUp();
        // Each colour entry its own value, so that a wrong index shows.
        for (int i = 0; i < ConfigColourCount; ++i)
            ConfigUnit.Config.ColourAttributes[i] = uint8_t(0x40 + i);
        PlaceCorners(DefaultCorners);
    }

    // Sets only Left and Top. Right and Bottom must come from the build, so a window it failed to
    // size would not match the expected rectangle.
    static void PlaceCorners(const std::array<WindowCorner, ConfigWindowCount>& corners) {
        for (int i = 0; i < ConfigWindowCount; ++i) {
            testing::SetScreenState(VideoLayer.WindowTable[ConfiguredWindows[i]].Left,
                                    corners[i].Column);
            testing::SetScreenState(VideoLayer.WindowTable[ConfiguredWindows[i]].Top,
                                    corners[i].Row);
        }
    }

    // Must use the same formula as the loop in SetUp: entry 17 is 0x51.
    static uint8_t Ca(int i) { return uint8_t(0x40 + i); }
};

struct WindowCase {
    uint16_t Window;
    WindowRect Expected;
};

// Taking the table by reference lets the compiler deduce its length. The checks are EXPECT, so one
// run reports every wrong edge of every window.
template <std::size_t N>
void ExpectWindows(const WindowCase (&cases)[N]) {
    for (const WindowCase& c : cases) {
        const WindowRect& rect = VideoLayer.WindowTable[c.Window];
        EXPECT_EQ(rect.Left, c.Expected.Left) << "window " << c.Window;
        EXPECT_EQ(rect.Top, c.Expected.Top) << "window " << c.Window;
        EXPECT_EQ(rect.Right, c.Expected.Right) << "window " << c.Window;
        EXPECT_EQ(rect.Bottom, c.Expected.Bottom) << "window " << c.Window;
    }
}

TEST_F(LayoutTablesTest, WindowsFollowTheirConfiguredCorners) {
    BuildLayoutTables();
    // Right and Bottom follow from corner and size: window 20 is 20 by 12 at (29, 5), so it ends
    // at 29+20-1 = 48 and 5+12-1 = 16. Window 4 has no configured corner; it has to follow window
    // 3, one column and two rows further in.
    const WindowCase cases[] = {
        {12, {2, 2, 60, 11}},   {13, {2, 2, 27, 11}}, {14, {29, 2, 60, 11}}, {20, {29, 5, 48, 16}},
        {21, {15, 14, 64, 20}}, {3, {15, 6, 32, 20}}, {4, {16, 8, 31, 17}},  {5, {48, 2, 75, 11}},
    };
    ExpectWindows(cases);
    EXPECT_EQ(LayoutTables.CategoryListRows, 10);
    EXPECT_EQ(LayoutTables.AccountListRows, 12);
}

TEST_F(LayoutTablesTest, AMovedCornerMovesItsWindowAndItsPanes) {
    // All six corners lie within the fitting limits, so a difference here means that a window
    // failed to follow its corner, not that it was clamped. Window 5 is at its lowest place, 22-10
    // = 12.
    PlaceCorners({{{10, 5}, {11, 6}, {30, 3}, {40, 7}, {20, 3}, {2, 12}}});
    BuildLayoutTables();
    const WindowCase cases[] = {
        {12, {10, 5, 68, 14}}, {13, {10, 5, 35, 14}}, {14, {37, 5, 68, 14}}, {20, {40, 7, 59, 18}},
        {21, {20, 3, 69, 9}},  {3, {30, 3, 47, 17}},  {4, {31, 5, 46, 14}},  {5, {2, 12, 29, 21}},
    };
    ExpectWindows(cases);
}

// The configured windows with their interior sizes.
struct ConfiguredSize {
    int Index;  // in the record's corner table
    uint16_t Window;
    int Width, Height;
};
// Index follows the record's order, which is not the order of window numbers. The sizes repeat
// those passed in BuildLayoutTables and must change with them.
constexpr ConfiguredSize ConfiguredSizes[] = {{0, 12, 59, 10}, {1, 2, 58, 11}, {2, 3, 18, 15},
                                              {3, 20, 20, 12}, {4, 21, 50, 7}, {5, 5, 28, 10}};

TEST_F(LayoutTablesTest, ACornerOutsideTheWorkAreaIsBroughtBackIntoIt) {
    // A damaged TB.CFG: corners past the screen, and 0.
    PlaceCorners({{{250, 250}, {0, 0}, {255, 1}, {70, 200}, {1, 30}, {200, 0}}});
    BuildLayoutTables();
    const WindowCase cases[] = {
        {12, {21, 12, 79, 21}}, {2, {2, 2, 59, 12}},   {3, {62, 2, 79, 16}}, {4, {63, 4, 78, 13}},
        {20, {60, 10, 79, 21}}, {21, {2, 15, 51, 21}}, {5, {52, 2, 79, 11}},
    };
    ExpectWindows(cases);
    // Every image still matches its region: showing and hiding each one
    // stays within its buffer and gives the screen back.
    const auto before = machine->Cells();
    // These are the six framed windows that have an image. Each is shown and hidden before the
    // next, so no image ever saves part of another window.
    for (uint16_t window : std::array<uint16_t, 6>{2, 3, 5, 12, 20, 21}) {
        SwapWindowImage(window);
        SwapWindowImage(window);
    }
    EXPECT_EQ(machine->Cells(), before);
}

// The corners just outside the mover's area on each side, for every
// window: each is brought to the nearest corner inside it, frame and all
// within columns 1 to 80 and rows 1 to 22.
TEST_F(LayoutTablesTest, EveryWindowEndsWhollyWithinTheWorkArea) {
    for (const ConfiguredSize& size : ConfiguredSizes) {
        // The last corner allowed on each axis, as in FittedCorner: for window 12 these are column
        // 21 and row 12.
        const int lastLeft = 80 - size.Width;
        const int lastTop = 22 - size.Height;
        // The pairs are one step before the first corner, one step past the last, far past it,
        // past it in the row only, and zero. For window 12 the second is (22, 13), which must come
        // back as (21, 12).
        for (const auto& [left, top] : std::initializer_list<std::pair<int, int>>{
                 {1, 1}, {lastLeft + 1, lastTop + 1}, {255, 255}, {2, lastTop + 1}, {0, 0}}) {
            // A fresh copy for each case keeps the other five windows at their default places.
            auto corners = DefaultCorners;
            corners[size.Index] = {uint8_t(left), uint8_t(top)};
            PlaceCorners(corners);
            BuildLayoutTables();
            const WindowRect& rect = VideoLayer.WindowTable[size.Window];
            SCOPED_TRACE("window " + std::to_string(size.Window) + " at " + std::to_string(left) +
                         "," + std::to_string(top));
            // Checks the nearest allowed corner; the four checks after it test the frame, which
            // lies one cell outside the rectangle on every side.
            EXPECT_EQ(rect.Left, std::clamp(left, 2, lastLeft));
            EXPECT_EQ(rect.Top, std::clamp(top, 2, lastTop));
            EXPECT_GE(rect.Left - 1, 1);
            EXPECT_LE(rect.Right + 1, 80);
            EXPECT_GE(rect.Top - 1, 1);
            EXPECT_LE(rect.Bottom + 1, 22);
        }
    }
}

// Every corner the window mover can make (frame from column 1 to 80 and
// row 1 to 22) is kept as it is.
TEST_F(LayoutTablesTest, EveryCornerTheMoverCanMakeIsKept) {
    for (const ConfiguredSize& size : ConfiguredSizes) {
        // Both loops include their last value, since a frame may touch row 22 and column 80.
        // Window 12 alone gives 11 rows by 20 columns, that is 220 builds.
        for (int top = 2; top <= 22 - size.Height; ++top) {
            for (int left = 2; left <= 80 - size.Width; ++left) {
                auto corners = DefaultCorners;
                corners[size.Index] = {uint8_t(left), uint8_t(top)};
                PlaceCorners(corners);
                BuildLayoutTables();
                const WindowRect& rect = VideoLayer.WindowTable[size.Window];
                // ASSERT ends the test at the first corner that moved, where EXPECT could repeat
                // one fault for hundreds of corners.
                ASSERT_EQ(rect.Left, left) << "window " << size.Window << " top " << top;
                ASSERT_EQ(rect.Top, top) << "window " << size.Window << " left " << left;
            }
        }
    }
}

TEST_F(LayoutTablesTest, HeaderLinesAreSeventyNineCharacters) {
    BuildLayoutTables();
    EXPECT_EQ(std::string(LayoutTables.RegisterColumnsHeader.View()),
              "Date " + Lines(4) + "  Description " + Lines(25) + " Cat. " + Lines(6) + " Amount " +
                  Lines(3) + " Balance");
    // The expected text ends in Lines(1) although the unit writes Lines(2): its 80th character is
    // dropped. The bill header ends the same way.
    EXPECT_EQ(std::string(LayoutTables.AccountColumnsHeader.View()),
              Lines(5) + " Account Name " + Lines(8) + " Number " + Lines(9) + "  Type " +
                  Lines(6) + " Records " + Lines(3) + " Balance " + Lines(1));
    EXPECT_EQ(std::string(LayoutTables.BillColumnsHeader.View()),
              Lines(5) + " Description " + Lines(8) + " Due  " + Lines(9) + " Pay By " + Lines(3) +
                  " Amount Due " + Lines(5) + " Balance " + Lines(1));
    for (const auto* header :
         {&LayoutTables.RegisterColumnsHeader, &LayoutTables.AccountColumnsHeader,
          &LayoutTables.BillColumnsHeader}) {
        EXPECT_EQ(header->Length, 79);
    }
}

TEST_F(LayoutTablesTest, GroupsItemsImageHasItsFrameAndPaneColours) {
    BuildLayoutTables();
    EXPECT_EQ(ImageRow(LayoutTables.GroupsItemsImage, 0),
              "\xD5" + Lines(8) + "\xAF GROUPS \xAE" + Lines(8) + "\xD1" + Lines(12) +
                  "\xAF ITEMS \xAE" + Lines(11) + "\xB8");
    EXPECT_EQ(ImageRow(LayoutTables.GroupsItemsImage, 5),
              "\xB3" + std::string(26, ' ') + "\xB3" + std::string(32, ' ') + "\xB3");
    EXPECT_EQ(ImageRow(LayoutTables.GroupsItemsImage, 11),
              "\xD4" + Lines(26) + "\xCF" + Lines(17) + " ESC to Exit " + Lines(2) + "\xBE");
    struct Cell {
        std::size_t Row, Col;
        uint8_t Attr;
    };
    // The first two cells are blanks on frame rows; a rule that looked at the character alone
    // would give them the colours of the panes. The pane cells lie at the edges of each pane,
    // where a boundary off by one would show.
    const Cell cells[] = {
        {0, 10, Ca(17)},   // the blank in front of GROUPS, on the top row
        {11, 45, Ca(17)},  // the blank in front of ESC, on the bottom row
        {3, 0, Ca(17)},   {3, 27, Ca(17)},  {3, 60, Ca(17)},  // the bars
        {3, 1, Ca(21)},   {10, 26, Ca(21)},                   // the GROUPS pane
        {1, 28, Ca(22)},  {10, 59, Ca(22)},                   // the ITEMS pane
    };
    for (const Cell& c : cells) {
        EXPECT_EQ(ImageAttr(LayoutTables.GroupsItemsImage, c.Row, c.Col), c.Attr)
            << c.Row << "," << c.Col;
    }
}

TEST_F(LayoutTablesTest, AccountsAndSearchCriteriaImages) {
    BuildLayoutTables();
    EXPECT_EQ(ImageRow(LayoutTables.AccountsImage, 0),
              "\xD5" + Lines(4) + "\xAF ACCOUNTS \xAE" + Lines(4) + "\xB8");
    // Row 12 is the last of the twelve inside rows, next to the bottom frame in row 13.
    EXPECT_EQ(ImageRow(LayoutTables.AccountsImage, 12), "\xB3" + std::string(20, ' ') + "\xB3");
    EXPECT_EQ(ImageRow(LayoutTables.AccountsImage, 13), "\xD4" + Lines(20) + "\xBE");
    // Column 6 is the blank in front of ACCOUNTS, which must have the frame's colour and not the
    // inside's.
    EXPECT_EQ(ImageAttr(LayoutTables.AccountsImage, 0, 6), Ca(12));
    EXPECT_EQ(ImageAttr(LayoutTables.AccountsImage, 13, 5), Ca(12));
    EXPECT_EQ(ImageAttr(LayoutTables.AccountsImage, 6, 21), Ca(12));
    EXPECT_EQ(ImageAttr(LayoutTables.AccountsImage, 6, 10), Ca(24));

    EXPECT_EQ(ImageRow(LayoutTables.SearchCriteriaImage, 0),
              "\xD5" + Lines(16) + "\xAF SEARCH CRITERIA \xAE" + Lines(15) + "\xB8");
    EXPECT_EQ(
        ImageRow(LayoutTables.SearchCriteriaImage, 5),
        "\xB3    Category:" + std::string(19, ' ') + "Clear:" + std::string(12, ' ') + "\xB3");
    EXPECT_EQ(
        ImageRow(LayoutTables.SearchCriteriaImage, 7),
        "\xB3      Amount:" + std::string(19, ' ') + "Range:" + std::string(12, ' ') + "\xB3");
    EXPECT_EQ(ImageRow(LayoutTables.SearchCriteriaImage, 8), "\xD4" + Lines(50) + "\xBE");
    EXPECT_EQ(ImageAttr(LayoutTables.SearchCriteriaImage, 0, 20), Ca(16));  // a letter of the title
    EXPECT_EQ(ImageAttr(LayoutTables.SearchCriteriaImage, 8, 20), Ca(16));
    EXPECT_EQ(ImageAttr(LayoutTables.SearchCriteriaImage, 1, 0), Ca(16));
    // Labels take the same colour as the blanks around them, unlike the title's letters in row 0.
    EXPECT_EQ(ImageAttr(LayoutTables.SearchCriteriaImage, 1, 9), Ca(6));  // the D of Date
    EXPECT_EQ(ImageAttr(LayoutTables.SearchCriteriaImage, 2, 9), Ca(6));
}

TEST_F(LayoutTablesTest, PopUpWindowsTakeTheirConfiguredColours) {
    BuildLayoutTables();
    EXPECT_EQ(Dates.CalendarFrameAttr, Ca(14));
    EXPECT_EQ(Dates.CalendarTextAttr, Ca(23));
    EXPECT_EQ(Calculator.CalculatorImage[1], Ca(8));
    // Row 1, column 5 lies inside the frame. Its 0x07 is the fixed text attribute the unit passes,
    // not one of the configured colours.
    EXPECT_EQ(Calculator.CalculatorImage[(1 * CalculatorImageCols + 5) * 2 + 1], 0x07);
    // The registers' image is held by AmountEntry, yet the same build has to give it the
    // calculator's colour.
    EXPECT_EQ(AmountEntry.RegistersImage[1], Ca(8));
}

TEST_F(LayoutTablesTest, SwappingShowsAnImageAndGivesTheScreenBack) {
    BuildLayoutTables();
    // Fills all 25 rows of 80 with letters and changing attributes. No cell is blank, so blank
    // rows found later can only have come from an image.
    for (int cell = 0; cell < 2000; ++cell) {
        machine->CellsToWrite()[cell * 2] = static_cast<uint8_t>('a' + cell % 26);
        machine->CellsToWrite()[cell * 2 + 1] = static_cast<uint8_t>(cell % 200);
    }
    const auto before = machine->Cells();
    // The rows are copied before the swap, because afterwards the image holds the screen's old
    // cells instead.
    const std::string top = ImageRow(LayoutTables.GroupsItemsImage, 0);
    const std::string bottom = ImageRow(LayoutTables.GroupsItemsImage, 11);
    SwapWindowImage(GroupsItemsWindow);
    // The frame lies one cell outside window 12 (2, 2, 60, 11).
    EXPECT_EQ(Cells(1, 1, 61), top);
    EXPECT_EQ(Cells(12, 1, 61), bottom);
    // The image starts at screen cell (1, 1), so screen cell (5, 5) is row 4, column 4 of the
    // image, in the GROUPS pane.
    EXPECT_EQ(AttrAt(5, 5), Ca(21));
    SwapWindowImage(GroupsItemsWindow);
    EXPECT_EQ(machine->Cells(), before);

    SwapWindowImage(WorkAreaWindow);
    EXPECT_EQ(Row(1), std::string(80, ' '));
    EXPECT_EQ(Row(22), std::string(80, ' '));
    EXPECT_EQ(AttrAt(21, 79), 0x07);
    EXPECT_NE(Row(23), std::string(80, ' ')) << "row 23 is not the work area's";
    SwapWindowImage(WorkAreaWindow);
    EXPECT_EQ(machine->Cells(), before);

    // A pane has no image of its own.
    SwapWindowImage(GroupsPaneWindow);
    EXPECT_EQ(machine->Cells(), before);
}

}  // namespace
}  // namespace tb
