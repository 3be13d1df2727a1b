/*
 * Plays scripted key sequences into EditAmount on a simulated screen and checks what comes back:
 * the edited value, the cells of the field, the tones sounded and the key that ended the entry.
 * The fixture keeps a picture of the screen for every wait for a key, so a test can look at
 * intermediate displays as well as the last one. Registers, tape switch and printer state are
 * globals that EditAmount reads and changes; several tests set them first, and one relies on them
 * lasting from one entry to the next.
 */
#include "popups/amount_entry.h"

#include <cstring>
#include <string>
#include <vector>

#include "screen/message_lines.h"
#include "screen/video.h"
#include "support/calculator_fixture.h"

namespace tb {
namespace {

using testing::Amount;
using testing::Text;
using testing::WaitScreens;

// One-based, as GotoWin, Cells, WaitCells and WaitAttr count. AttrAt, CursorRow and CursorCol
// count from zero, hence the "- 1" where they are used.
constexpr int FieldRow = 5;
constexpr int FieldCol = 20;

class AmountEntryTest : public testing::CalculatorFixture {
  protected:
    // Types keys into an amount field at row 5, column 20 that holds start.
    Real6 Edit(std::string_view start, bool decimals, const std::string& keys) {
        // The keys go in first because EditAmount does not return until it reads a key that ends
        // the entry; a sequence therefore has to finish with such a key.
        Press(keys);
        Real6 value = Amount(start);
        GotoWin(FieldCol, FieldRow);
        EditAmount(value, decimals);
        return value;
    }
    std::string Field(int width) const { return Cells(FieldRow, FieldCol, width); }
    // The tape indicator follows the field directly: for width 13 it is columns 33 and 34.
    std::string Indicator(int width) const { return Cells(FieldRow, FieldCol + width, 2); }
};

// The length of Shown decides how many cells are compared. A 15-character string covers the
// 13-cell field and the two cells of the indicator, which are blank while the tape is off.
struct EntryCase {
    const char* What;
    const char* Start;
    bool Decimals;
    const char* Keys;
    const char* Shown;  // the field at the end
    const char* Value;  // the value afterwards, with two decimals
    long Refusals;      // 100 Hz beeps
    // Compared with Key and not UpKey, so a letter is expected in the case it was typed.
    uint8_t EndKey;
};

// With decimals, ShowEditText formats the value with two decimals, pushes it right by 3 cells when
// no point is typed, by 2 after a bare point and by 1 after one decimal, then cuts it to 13. So
// "12.5" is formatted as 8 blanks and "12.50", gets one more blank in front and loses its last 0.
// "Overflow" is shifted the same way, which is why its start moves from case to case. A whole
// number is neither shifted nor cut, so there "Overflow" runs past its 5 cells.
const std::vector<EntryCase> EntryCases = {
    {"digits stand at the right", "0", true, "12{Enter}", "           12", "12.00", 0, 13},
    {"the point shows last", "0", true, "12.{Enter}", "          12.", "12.00", 0, 13},
    {"one decimal", "0", true, "12.5{Enter}", "         12.5", "12.50", 0, 13},
    {"two decimals", "0", true, "12.50{Enter}", "        12.50", "12.50", 0, 13},
    {"a third decimal is refused", "0", true, "12.505{Enter}", "        12.50", "12.50", 1, 13},
    {"a second point is refused", "0", true, "1.2.3{Enter}", "         1.23", "1.23", 1, 13},
    {"a point as the first key", "0", true, ".5{Enter}", "          0.5", "0.50", 0, 13},
    {"a point alone is no number", "3", true, ".{Enter}", "           0.", "3.00", 0, 13},
    {"separators once the decimals are typed", "0", true, "1234567.89{Enter}", " 1,234,567.89",
     "1234567.89", 0, 13},
    {"separators before the point", "0", true, "1234567{Enter}", "    1,234,567", "1234567.00", 0,
     13},
    {"backspace edits the digits of the value", "12.34", true, "{BS}{Enter}", "         12.3",
     "12.30", 0, 13},
    {"Del edits them too", "12.34", true, "{Del}{Del}{Del}{Enter}", "           12", "12.00", 0,
     13},
    {"backspace keeps the sign", "-12.34", true, "{BS}{Enter}", "        -12.3", "-12.30", 0, 13},
    {"a digit replaces the value", "12.34", true, "7{Enter}", "            7", "7.00", 0, 13},
    {"Enter without typing keeps it", "12.34", true, "{Enter}", "        12.34", "12.34", 0, 13},
    {"ESC without typing keeps it", "12.34", true, "{Esc}", "        12.34", "12.34", 0, 27},
    {"any other key ends the entry and stays", "0", true, "12x", "           12", "12.00", 0, 'x'},
    // "Overflow" is shifted and kept 13 long like any shown text, so no
    // digit of the display before it stays; then the indicator.
    {"a 14th character is refused", "0", true, "123456789012.5{Enter}", "  Overflow     ",
     "123456789012.00", 1, 13},
    {"an overflow with no point typed", "0", true, "123456789{Enter}", "   Overflow    ",
     "123456789.00", 0, 13},
    {"an overflow with one decimal typed", "0", true, "123456789.1{Enter}", " Overflow      ",
     "123456789.10", 0, 13},
    {"an overflow with two decimals typed", "0", true, "123456789.12{Enter}", "Overflow       ",
     "123456789.12", 0, 13},
    {"backspace on an empty text is refused; the old value stays", "3", true, "5{BS}{BS}{Enter}",
     "            0", "3.00", 1, 13},
    {"Ctrl-P after typing began is refused outside the calculator", "0", true, "1{C-P}2{Enter}",
     "           12", "12.00", 1, 13},
    {"whole number", "1989", false, "2024{Enter}", " 2024", "2024.00", 0, 13},
    {"a point as the first key ends a whole number", "1990", false, ".", " 1990", "1990.00", 0,
     '.'},
    {"a point after editing began is refused", "1990", false, "19.{Enter}", "   19", "19.00", 1,
     13},
    {"backspace in a whole number", "1990", false, "{BS}{Enter}", "  199", "199.00", 0, 13},
    {"backspace on an empty whole number", "5", false, "{BS}{BS}{Enter}", "    0", "5.00", 1, 13},
    {"a whole number too wide for its field", "0", false, "123456{Enter}", "Overflow", "123456.00",
     0, 13},
};

TEST_F(AmountEntryTest, KeySequencesGiveTheseFieldsAndValues) {
    for (const EntryCase& c : EntryCases) {
        SCOPED_TRACE(c.What);
        // The count runs on through all the cases of the loop, so only the difference belongs to
        // this one.
        const long refusedBefore = Count("tone 100 100");
        const Real6 value = Edit(c.Start, c.Decimals, c.Keys);
        EXPECT_EQ(Field(static_cast<int>(std::strlen(c.Shown))), c.Shown);
        EXPECT_EQ(Text(value), c.Value);
        EXPECT_EQ(Count("tone 100 100") - refusedBefore, c.Refusals);
        EXPECT_EQ(Keyboard.Key, c.EndKey);
    }
}

TEST_F(AmountEntryTest, EachKeyShowsOnlyTheDecimalsTypedSoFar) {
    Edit("0", true, "12.505{Enter}");
    // Entry i is the screen just before key i is read: seven keys, seven waits. The first still
    // has both decimals because nothing has been typed and the value is shown unshifted.
    const std::vector<std::string> expected = {
        "         0.00", "            1", "           12", "          12.",
        "         12.5", "        12.50", "        12.50",  // the refused 5 changes nothing
    };
    ASSERT_EQ(WaitScreens.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(WaitCells(i, FieldRow, FieldCol, 13), expected[i]) << "at wait " << i;
    }
    EXPECT_EQ(Field(13), "        12.50");
}

TEST_F(AmountEntryTest, FieldColoursAndCursorOnTheLastCharacter) {
    Edit("12.34", true, "{Enter}");
    for (int col = FieldCol; col < FieldCol + 13; ++col) {
        EXPECT_EQ(AttrAt(FieldRow - 1, col - 1), MessageLines.FieldColour) << col;
    }
    EXPECT_EQ(Indicator(13), "  ");
    EXPECT_EQ(AttrAt(FieldRow - 1, FieldCol + 13 - 1), MessageLines.Colours.Normal);
    EXPECT_EQ(machine->CursorRow(), FieldRow - 1);
    // After 13 characters and the two of the indicator the output position is column 35;
    // ShowAmountField steps back 3 to column 32, which is 31 counted from zero.
    EXPECT_EQ(machine->CursorCol(), FieldCol - 1 + 12);

    Edit("1990", false, "{Enter}");
    EXPECT_EQ(Field(5), " 1990");
    EXPECT_EQ(machine->CursorCol(), FieldCol - 1 + 4);
}

TEST_F(AmountEntryTest, TheFieldIsWrittenInTheCurrentWindow) {
    PushWindow(MessageWindow);
    Press("7{Enter}");
    // Relative to the message window, whose second line is screen row 25. EditAmount has to take
    // and reuse its position in window coordinates for the field to land there.
    GotoWin(21, 2);
    Real6 value = Real6Zero;
    EditAmount(value, false);
    PopWindow();
    EXPECT_EQ(Cells(25, 21, 7), "    7  ");
    EXPECT_EQ(Text(value), "7.00");
}

TEST_F(AmountEntryTest, RecallsARegisterOverTheScreen) {
    AmountEntry.Registers[3] = Amount("42.25");
    AmountEntry.Registers[9] = Amount("-1234567.5");
    for (uint8_t row = 1; row <= 22; ++row) {
        GotoWin(1, row);
        // A different letter in each row, so that a picture put back one row off would show.
        WriteColourText(std::string(80, static_cast<char>('A' + row)));
    }
    const auto before = machine->Cells();

    const Real6 value = Edit("1", true, "R3{Enter}");
    EXPECT_EQ(Text(value), "42.25");
    EXPECT_EQ(Field(13), "        42.25");
    EXPECT_EQ(Count("tone 500 50"), 1);

    // Wait 1 is the registers window's: window 4 framed, rows 9 to 20 from
    // column 25.
    ASSERT_EQ(WaitScreens.size(), 3u);
    // Register i stands on row 10 + i, below the frame's top line. Inside the frame come a blank,
    // the digit in column 27, a blank, and the 13-character amount from column 29, which
    // "-1,234,567.50" fills exactly.
    EXPECT_EQ(WaitCells(1, 9, 25, 18), "\xD5\xCD\xCD\xAF registers \xAE\xCD\xB8");
    EXPECT_EQ(WaitCells(1, 10, 25, 18), "\xB3 0          0.00\xB3");
    EXPECT_EQ(WaitCells(1, 13, 25, 18), "\xB3 3         42.25\xB3");
    EXPECT_EQ(WaitCells(1, 19, 25, 18), "\xB3 9 -1,234,567.50\xB3");
    EXPECT_EQ(WaitCells(1, 20, 25, 18), "\xD4 Press Reg Numb \xBE");
    EXPECT_EQ(WaitAttr(1, 13, 27), 0x0F);
    EXPECT_EQ(WaitAttr(1, 13, 29), 0x07);
    EXPECT_EQ(WaitAttr(1, 9, 30), 0x70);

    // Afterwards only the field has changed in the work area.
    for (int row = 1; row <= 22; ++row) {
        for (int col = 1; col <= 80; ++col) {
            // Skips the field and its indicator, 13 + 2 cells, which the entry is meant to change.
            if (row == FieldRow && col >= FieldCol && col < FieldCol + 15) continue;
            // Two bytes per cell, character then attribute, 80 cells to a row: row 2, column 1 is
            // at 160.
            const int at = ((row - 1) * 80 + col - 1) * 2;
            ASSERT_EQ(machine->Cells()[at], before[at]) << row << "," << col;
            ASSERT_EQ(machine->Cells()[at + 1], before[at + 1]) << row << "," << col;
        }
    }
}

TEST_F(AmountEntryTest, RecalledDigitsAreEditedFurther) {
    AmountEntry.Registers[3] = Amount("42.25");
    // The recalled value becomes the edit text "42.25", so Backspace leaves "42.2". The lower-case
    // r works because the key is matched through UpKey.
    EXPECT_EQ(Text(Edit("1", true, "r3{BS}{Enter}")), "42.20");
    // In a whole-number field the recalled text has no decimals, so the value read back is 42 and
    // the register's .25 is dropped.
    EXPECT_EQ(Text(Edit("1990", false, "R3{Enter}")), "42.00");
}

TEST_F(AmountEntryTest, EscInTheRegistersKeepsTheEntryGoing) {
    AmountEntry.Registers[3] = Amount("42.25");
    // PickRegister uses up the Esc itself: no digit, so nothing is copied and the edit text stays
    // empty. HandleKey still reports the key as taken, the 500 Hz tone sounds, and 7 starts the
    // number.
    const Real6 value = Edit("1", true, "R{Esc}7{Enter}");
    EXPECT_EQ(Text(value), "7.00");
    EXPECT_EQ(Keyboard.Key, Keys::Enter);
    EXPECT_EQ(Count("tone 500 50"), 1);
}

TEST_F(AmountEntryTest, CtrlPAsTheFirstKeyOpensAndClosesTheTape) {
    Edit("1", true, "{C-P}{Enter}");
    EXPECT_TRUE(AmountEntry.TapeOn);
    EXPECT_TRUE(PrintControl.PrinterOpen);
    EXPECT_TRUE(FileExists(TapeFile));
    EXPECT_EQ(Indicator(13), "Pr");
    EXPECT_EQ(AttrAt(FieldRow - 1, FieldCol + 13 - 1), MessageLines.Colours.Highlight);
    EXPECT_EQ(Row(25).substr(0, 24), "Press ESC to abort print");
    EXPECT_EQ(WaitCells(0, FieldRow, FieldCol + 13, 2), "  ");
    EXPECT_EQ(WaitCells(1, FieldRow, FieldCol + 13, 2), "Pr");

    // The switch persists into the next field until it is pressed again.
    const Real6 value = Edit("2", true, "{C-P}5{Enter}");
    EXPECT_FALSE(AmountEntry.TapeOn);
    EXPECT_FALSE(PrintControl.PrinterOpen);
    // Waits 0 and 1 belong to the first entry; wait 2 is the second field as it first appears,
    // before its Ctrl-P.
    EXPECT_EQ(WaitCells(2, FieldRow, FieldCol + 13, 2), "Pr");
    EXPECT_EQ(Indicator(13), "  ");
    EXPECT_EQ(Text(value), "5.00");
    EXPECT_EQ(ReadBack(TapeFile), "") << "nothing is printed outside the calculator";
    EXPECT_EQ(Count("tone 100 100"), 0);
}

TEST_F(AmountEntryTest, ATapeThatCannotOpenIsSwitchedOnAllTheSame) {
    PrintControl.OutputName.Assign("C:\\NODIR\\TAPE.TXT");
    // The first Enter answers the error message that opening the printer puts up, the second ends
    // the entry. ToggleTape flips TapeOn whatever the outcome of OpenPrinter, so "Pr" appears with
    // PrinterOpen false.
    Edit("1", true, "{C-P}{Enter}{Enter}");
    EXPECT_TRUE(AmountEntry.TapeOn);
    EXPECT_FALSE(PrintControl.PrinterOpen);
    EXPECT_TRUE(PrintControl.PrintAborted);
    ASSERT_EQ(WaitScreens.size(), 3u);
    EXPECT_EQ(WaitCells(1, 24, 1, 15), "Path not found.");
    EXPECT_EQ(Indicator(13), "Pr");
}

}  // namespace
}  // namespace tb
