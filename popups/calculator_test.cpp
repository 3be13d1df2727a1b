/*
 * Drives the calculator with scripts of keys and checks what each run leaves behind: the
 * registers, the operand and pending operator, the tape in the saved picture, the printed file,
 * and the screens recorded at key waits. Run queues a script and returns when the calculator
 * closes, so the scripts end with ESC. Calculator state survives from one run to the next; the
 * table tests therefore call InitCalculator for each case, while other tests rely on the
 * carry-over.
 */
#include "popups/calculator.h"

#include <span>
#include <string>
#include <vector>

#include "popups/amount_entry.h"
#include "screen/message_lines.h"
#include "screen/video.h"
#include "support/calculator_fixture.h"

namespace tb {
namespace {

using testing::Amount;
using testing::Text;
using testing::WaitScreens;

// The calculator's default place: interior rows 8 to 22, columns 25 to 42.
constexpr int BottomRow = 22;
constexpr int FieldCol = 26;
// The entry field takes 13 cells, so the "Pr" tape indicator starts at column 39.
constexpr int IndicatorCol = FieldCol + 13;

// Text of blanks only comes back empty: the first search finds nothing, and npos + 1 wraps to 0,
// so everything is erased.
std::string Trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    text.erase(0, text.find_first_not_of(' '));
    return text;
}

// One row of an image as its characters.
std::string ImageRow(std::span<const uint8_t> image, std::size_t cols, std::size_t row) {
    std::string text;
    for (std::size_t col = 0; col < cols; ++col) {
        // Each cell is a character byte followed by its attribute byte, hence the factor of 2.
        text += static_cast<char>(image[(row * cols + col) * 2]);
    }
    return text;
}

class CalculatorTest : public testing::CalculatorFixture {
  protected:
    // The keys must include an ESC that reaches the calculator's own loop, since nothing else ends
    // it.
    void Run(const std::string& keys) {
        Press(keys);
        RunCalculator();
    }

    // The tape as the calculator's picture holds it, oldest line first.
    static std::vector<std::string> Tape() {
        std::vector<std::string> lines;
        // Rows 1 to 14 hold the tape; row 0 and row 16 are frame and row 15 is the entry field.
        // This works only after RunCalculator has returned, because during a run the picture holds
        // the covered screen instead.
        for (std::size_t row = 1; row < CalculatorImageRows - 2; ++row) {
            // Cell 0 is the frame and cell 1 an empty margin, so the text starts at cell 2.
            // Trimming also removes the blank that ends a label such as "+ ".
            std::string line = Trimmed(
                ImageRow(Calculator.CalculatorImage, CalculatorImageCols, row).substr(2, 16));
            if (!line.empty()) lines.push_back(line);
        }
        return lines;
    }
};

// One script run from a fresh start, with the display, the whole tape and the number of refusals
// it must leave.
struct TapeCase {
    const char* Keys;
    const char* Display;  // register 0 afterwards
    std::vector<std::string> Tape;
    long Refusals;  // 500 Hz beeps of 150 ms
};

// An operand is listed when its operation runs, not when it is typed. So 1+2+3= shows "3.00 +"
// twice, first as the running sum of 1 and 2 and then as the typed 3. In 12.5+ Enter the field
// still offers 12.5, which is added to itself. In 5+3G the 3 is never taken, because G is no
// operator, and the 5 in register 0 is negated.
const std::vector<TapeCase> TapeCases = {
    {"5+3={Esc}", "8", {"5.00 +", "3.00 +", "8.00 ="}, 0},
    {"8/0={Esc}", "0", {"8.00 /", "0.00 ="}, 1},
    {"9/4={Esc}", "2.25", {"9.00 /", "4.00 \xF6", "2.25 ="}, 0},
    {"5{Enter}3+2={Esc}", "5", {"5.00 \r", "3.00 +", "2.00 +", "5.00 ="}, 0},
    {"2*3-1={Esc}", "5", {"2.00 *", "3.00 *", "6.00 -", "1.00 -", "5.00 ="}, 0},
    {"1+2+3={Esc}", "6", {"1.00 +", "2.00 +", "3.00 +", "3.00 +", "6.00 ="}, 0},
    {"12.5+{Enter}{Esc}", "25", {"12.50 +", "12.50 +", "25.00 ="}, 0},
    {"5+C{Esc}", "0", {"0.00 Cl"}, 0},
    {"5+3G{Esc}", "-5", {"-5.00 \xF1"}, 0},
};

TEST_F(CalculatorTest, OperatorKeysWriteTheseTapes) {
    for (const TapeCase& c : TapeCases) {
        SCOPED_TRACE(c.Keys);
        InitCalculator();
        // The count runs on across the cases, so only the difference belongs to this one.
        const long refusedBefore = Count("tone 500 150");
        Run(c.Keys);
        EXPECT_EQ(AmountEntry.Registers[0], Amount(c.Display)) << Text(AmountEntry.Registers[0]);
        EXPECT_EQ(Tape(), c.Tape);
        EXPECT_EQ(Count("tone 500 150") - refusedBefore, c.Refusals);
    }
}

// The runs share their state on purpose. The total must leave no operand and no operator, C must
// drop the plus that was waiting, and the last run shows that closing does not clear anything.
TEST_F(CalculatorTest, ATotalClearsTheRunningOperation) {
    Run("5+3={Esc}");
    EXPECT_EQ(Calculator.Operand, Real6Zero);
    EXPECT_EQ(Calculator.PendingOperator, ' ');
    Run("5+C{Esc}");
    EXPECT_EQ(Calculator.PendingOperator, ' ');
    // ESC is neither an operator nor a command, so the 4 and the "*" are still waiting after the
    // calculator closes.
    Run("4*{Esc}");
    EXPECT_EQ(Calculator.Operand, Amount("4"));
    EXPECT_EQ(Calculator.PendingOperator, '*');
}

// One script run on a display and operand set beforehand, with both values, the last tape line and
// the refusals expected afterwards.
struct CommandCase {
    const char* Keys;
    const char* Display;  // register 0 before and after
    const char* Operand;
    const char* DisplayAfter;
    const char* OperandAfter;
    const char* TapeLine;  // the last line, empty when none is written
    long Refusals;
};

// The typed 5 in 5G is dropped and the old 2 negated. T on 3000000000.75 first rounds to
// 3000000001 and then steps back by one, at a size beyond a signed 32-bit integer. P lists the
// rate 15 while the display becomes 200 * 15 / 100 = 30. In the last case 1E30 is multiplied by
// itself; the product is refused, yet the total line is still written and the operand cleared.
const std::vector<CommandCase> CommandCases = {
    {"5G{Esc}", "2", "0", "-2", "0", "-2.00 \xF1", 0},
    {"g{Esc}", "-2", "0", "2", "0", "2.00 \xF1", 0},
    {"G{Esc}", "0", "0", "0", "0", "0.00 \xF1", 0},
    {"I{Esc}", "4", "0", "0.25", "0", "0.25 In", 0},
    {"I{Esc}", "0", "7", "0", "7", "", 1},
    {"T{Esc}", "-7.75", "0", "-7", "0", "-7.00 Tr", 0},
    {"T{Esc}", "3000000000.75", "0", "3000000000", "0", "Overflow Tr", 0},
    {"F{Esc}", "-7.75", "0", "-0.75", "0", "-0.75 Fr", 0},
    {"F{Esc}", "3000000000.75", "0", "0.75", "0", "0.75 Fr", 0},
    {"W{Esc}", "3", "9", "9", "3", "9.00 Sw", 0},
    {"P{Esc}", "15", "200", "30", "200", "15.00 %", 0},
    {"C{Esc}", "5", "7", "0", "0", "0.00 Cl", 0},
    {"x{Esc}", "5", "7", "5", "7", "", 0},
    // A result beyond the Real6 range is refused; register 0 keeps its value.
    {"*{Enter}{Esc}", "1E30", "0", "1E30", "0", "Overflow =", 1},
};

TEST_F(CalculatorTest, CommandKeys) {
    for (const CommandCase& c : CommandCases) {
        SCOPED_TRACE(std::string(c.Keys) + " on " + c.Display);
        // Must come before the two assignments below, because it clears both values.
        InitCalculator();
        AmountEntry.Registers[0] = Amount(c.Display);
        Calculator.Operand = Amount(c.Operand);
        const long refusedBefore = Count("tone 500 150");
        Run(c.Keys);
        EXPECT_EQ(AmountEntry.Registers[0], Amount(c.DisplayAfter))
            << Text(AmountEntry.Registers[0]);
        EXPECT_EQ(Calculator.Operand, Amount(c.OperandAfter)) << Text(Calculator.Operand);
        const std::vector<std::string> tape = Tape();
        // The emptiness test comes first because back() on an empty vector is undefined.
        EXPECT_EQ(tape.empty() ? "" : tape.back(), c.TapeLine);
        EXPECT_EQ(Count("tone 500 150") - refusedBefore, c.Refusals);
    }
}

TEST_F(CalculatorTest, StoresARegisterThatAnyAmountFieldRecalls) {
    Run("5+3=S3{Esc}");
    EXPECT_EQ(AmountEntry.Registers[3], Amount("8"));
    EXPECT_EQ(Tape().back(), "8.00 S3");
    // The store prompt stands in the field, in the field colour.
    // Waits: 5, +, 3, =, S, 3, ESC.
    ASSERT_EQ(WaitScreens.size(), 7u);
    // Waits count from 0, so 5 is the wait for the register digit after S.
    EXPECT_EQ(WaitCells(5, BottomRow, FieldCol, 13), "    Store Reg");
    EXPECT_EQ(WaitAttr(5, BottomRow, FieldCol), MessageLines.FieldColour);

    // A plain amount field outside the calculator reads the same registers, so R3 brings the
    // stored 8 into it and Enter ends the entry.
    Press("R3{Enter}");
    GotoWin(1, 1);
    Real6 value = Real6Zero;
    EditAmount(value, true);
    EXPECT_EQ(value, Amount("8"));
}

// A single ESC both abandons the store and closes the calculator. The typed 5 was never taken by
// an operator, so all registers are still zero.
TEST_F(CalculatorTest, EscAfterStoreClosesTheCalculator) {
    Run("5S{Esc}");
    EXPECT_FALSE(AmountEntry.CalculatorActive);
    EXPECT_EQ(Count("key {Esc}"), 1);
    EXPECT_EQ(AmountEntry.Registers, (std::array<Real6, RegisterCount>{}));
    EXPECT_TRUE(Tape().empty());
}

TEST_F(CalculatorTest, RecallsARegisterIntoTheDisplay) {
    AmountEntry.Registers[3] = Amount("42.25");
    Run("R3{Esc}");
    EXPECT_EQ(AmountEntry.Registers[0], Amount("42.25"));
    EXPECT_EQ(Tape(), std::vector<std::string>{"42.25 R3"});
    EXPECT_EQ(Count("tone 500 50"), 0) << "the calculator recalls without the field's click";
}

// The first ESC closes only the registers window, since RecallRegister blanks the key; the second
// one ends the calculator. Without a digit, register 0 and the tape stay as they were.
TEST_F(CalculatorTest, EscInTheRegistersKeepsTheCalculatorOpen) {
    AmountEntry.Registers[3] = Amount("42.25");
    Run("R{Esc}{Esc}");
    EXPECT_EQ(Count("key {Esc}"), 2);
    EXPECT_EQ(AmountEntry.Registers[0], Real6Zero);
    EXPECT_TRUE(Tape().empty());
}

TEST_F(CalculatorTest, ATapeLineOfAValueTooWideStartsWithTheBareOverflow) {
    AmountEntry.Registers[0] = Amount("1E30");
    // Ctrl-P switches the tape on. The product of 1E30 with itself is refused, so the total line
    // shows the unchanged 1E30, again as an overflow.
    Run("{C-P}*{Enter}{Esc}");
    // The operand, then register 0 for the multiplication, then the total.
    EXPECT_EQ(ReadBack(TapeFile),
              "Overflow * \r\n"
              "Overflow * \r\n"
              "Overflow = \r\n");
    // Row 14 is the last tape row, just above the entry field, and so holds the newest line.
    EXPECT_EQ(ImageRow(Calculator.CalculatorImage, CalculatorImageCols, CalculatorImageRows - 3)
                  .substr(2, 11),
              "Overflow = ")
        << "on the calculator's tape too";
}

TEST_F(CalculatorTest, PrintsTheTapeWhileItIsOn) {
    // The tape is switched on before the 5 in one script and after it in the other. Both print the
    // same three lines, because the first one is written only when "=" runs the addition.
    for (const char* keys : {"{C-P}5+3={Esc}", "5{C-P}+3={Esc}"}) {
        SCOPED_TRACE(keys);
        InitCalculator();
        Run(keys);
        EXPECT_FALSE(AmountEntry.TapeOn) << "closing the calculator switches the tape off";
        EXPECT_FALSE(PrintControl.PrinterOpen);
        // An amount is set to the right in 13 cells, followed by a blank and the two-character
        // label.
        EXPECT_EQ(ReadBack(TapeFile),
                  "         5.00 + \r\n"
                  "         3.00 + \r\n"
                  "         8.00 = \r\n");
        EXPECT_EQ(Trimmed(Row(25)), "") << "the calculator's tape leaves the message lines";
        EXPECT_EQ(PrintControl.PageCount, 0);
        EXPECT_EQ(WaitCells(1, BottomRow, IndicatorCol, 2), "Pr");
        EXPECT_EQ(Count("tone 100 100"), 0);
    }
}

TEST_F(CalculatorTest, ATapeThatCannotPrintSwitchesItselfOff) {
    // The folder does not exist, so switching the tape on reports an error, which the Enter in the
    // script answers.
    PrintControl.OutputName.Assign("C:\\NODIR\\TAPE.TXT");
    Run("{C-P}{Enter}5+3={Esc}");
    // Waits: Ctrl-P, the error, 5, +, 3, =, ESC.
    ASSERT_EQ(WaitScreens.size(), 7u);
    EXPECT_EQ(WaitCells(1, 24, 1, 15), "Path not found.");
    // The indicator still stands at the wait for "=", as no line has been written yet. That key
    // prints the first line, TapeLine finds the printing aborted and switches the tape off, and
    // the sum is still completed.
    EXPECT_EQ(WaitCells(5, BottomRow, IndicatorCol, 2), "Pr");
    EXPECT_EQ(WaitCells(6, BottomRow, IndicatorCol, 2), "  ");
    EXPECT_FALSE(AmountEntry.TapeOn);
    EXPECT_EQ(AmountEntry.Registers[0], Amount("8"));
}

TEST_F(CalculatorTest, ASecondUseGoesOnWithTheFirstsValues) {
    // Closes with the 5 and the plus waiting; the second run supplies the 3 and the total.
    Run("5+{Esc}");
    EXPECT_EQ(Count("key {Esc}"), 1);
    // Cleared so that wait 0 below is the first one of the second opening.
    WaitScreens.clear();
    Run("3={Esc}");
    EXPECT_EQ(AmountEntry.Registers[0], Amount("8"));
    EXPECT_EQ(Tape(), (std::vector<std::string>{"5.00 +", "3.00 +", "8.00 ="}));
    // The second opening shows the display it was left with.
    EXPECT_EQ(WaitCells(0, BottomRow, FieldCol, 13), "         5.00");
}

uint16_t TopicAtWait;
bool ActiveAtWait;
// Notes the topic and the active flag while the calculator waits for a key, then passes on to the
// fixture's reader. Both values can be seen only then, as the calculator resets them before it
// returns.
void WatchingReader() {
    TopicAtWait = MessageLines.CurrentTopic;
    ActiveAtWait = AmountEntry.CalculatorActive;
    testing::RecordingReader();
}

TEST_F(CalculatorTest, OpensOverTheScreenAndPutsEverythingBack) {
    // Each row gets a letter of its own, so a row put back in the wrong place would show.
    for (uint8_t row = 1; row <= 22; ++row) {
        GotoWin(1, row);
        WriteColourText(std::string(80, static_cast<char>('a' + row)));
    }
    const auto before = machine->Cells();
    // Window, position, cursor shape and topic are all set before the run, so that the checks at
    // the end can tell that each was put back.
    PushWindow(WorkAreaWindow);
    GotoWin(10, 4);
    SetCursorShape(LargeCursor);
    PushTopic(5);
    KeyHookUnit.KeyHook = WatchingReader;

    Run("{Esc}");

    EXPECT_EQ(TopicAtWait, 2);
    EXPECT_TRUE(ActiveAtWait);
    // The frame lies one cell outside the interior, so it starts at row 7, column 24.
    EXPECT_EQ(WaitCells(0, 7, 24, 20), "\xD5\xCD\xCD\xAF CALCULATOR \xAE\xCD\xCD\xB8");
    EXPECT_EQ(WaitCells(0, 8, 24, 20), "\xB3                  \xB3");
    EXPECT_EQ(WaitCells(0, 23, 24, 20), "\xD4\xCD\xCD\xCD ESC to Exit \xCD\xCD\xBE");
    EXPECT_EQ(WaitCells(0, BottomRow, FieldCol, 15), "         0.00  ");
    EXPECT_EQ(WaitAttr(0, 7, 24), 0x70);
    EXPECT_EQ(WaitAttr(0, 8, 25), 0x07);
    // Row 22 and column 26 become 21 and 25 counted from 0; the last 1 picks the attribute byte of
    // the field's first cell.
    EXPECT_EQ(WaitScreens[0][(21 * 80 + 25) * 2 + 1], MessageLines.FieldColour);

    EXPECT_FALSE(AmountEntry.CalculatorActive);
    EXPECT_EQ(Keyboard.Key, ' ');
    EXPECT_EQ(MessageLines.CurrentTopic, 5);
    EXPECT_EQ(VideoLayer.CurrentWindow, WorkAreaWindow);
    EXPECT_EQ(VideoLayer.WinX, 10);
    EXPECT_EQ(VideoLayer.WinY, 4);
    EXPECT_EQ(VideoLayer.CursorShape, LargeCursor);
    for (int row = 0; row < 22; ++row) {
        // The 160 bytes are 80 cells with both character and attribute, so a change of colour
        // alone fails as well.
        for (int cell = 0; cell < 160; ++cell) {
            ASSERT_EQ(machine->Cells()[row * 160 + cell], before[row * 160 + cell]) << row;
        }
    }
    // The picture keeps the last display for the next opening.
    EXPECT_EQ(ImageRow(Calculator.CalculatorImage, CalculatorImageCols, 15).substr(2, 13),
              "         0.00");
}

TEST_F(CalculatorTest, BuildsTheWindowsAndImagesWhereAndHowItIsTold) {
    EXPECT_EQ(VideoLayer.WindowTable[CalculatorWindow].Left, 25);
    EXPECT_EQ(VideoLayer.WindowTable[CalculatorWindow].Top, 8);

    // Place and colours differ from the start-up ones, so leftovers of InitCalculator cannot pass.
    BuildCalculatorWindows(0x1F, 0x17, 15, 6);
    const WindowRect calc = VideoLayer.WindowTable[CalculatorWindow];
    const WindowRect regs = VideoLayer.WindowTable[RegistersWindow];
    // The corners are inclusive: 15 + 17 = 32 and 6 + 14 = 20. They are held as int because
    // uint8_t values would be printed as characters in a failure message.
    EXPECT_EQ((std::array<int, 4>{calc.Left, calc.Top, calc.Right, calc.Bottom}),
              (std::array<int, 4>{15, 6, 32, 20}));
    // The registers window lies inside: 15 + 1 = 16, 6 + 2 = 8, 15 + 16 = 31 and 6 + 11 = 17.
    EXPECT_EQ((std::array<int, 4>{regs.Left, regs.Top, regs.Right, regs.Bottom}),
              (std::array<int, 4>{16, 8, 31, 17}));

    EXPECT_EQ(ImageRow(Calculator.CalculatorImage, 20, 0),
              "\xD5\xCD\xCD\xAF CALCULATOR \xAE\xCD\xCD\xB8");
    for (std::size_t row = 1; row <= 15; ++row) {
        EXPECT_EQ(ImageRow(Calculator.CalculatorImage, 20, row), "\xB3                  \xB3")
            << row;
    }
    EXPECT_EQ(ImageRow(Calculator.CalculatorImage, 20, 16),
              "\xD4\xCD\xCD\xCD ESC to Exit \xCD\xCD\xBE");
    EXPECT_EQ(ImageRow(AmountEntry.RegistersImage, 18, 0),
              "\xD5\xCD\xCD\xAF registers \xAE\xCD\xB8");
    for (std::size_t row = 1; row <= 10; ++row) {
        EXPECT_EQ(ImageRow(AmountEntry.RegistersImage, 18, row), "\xB3                \xB3") << row;
    }
    EXPECT_EQ(ImageRow(AmountEntry.RegistersImage, 18, 11), "\xD4 Press Reg Numb \xBE");

    // The ring of cells in the frame attribute, the inside in the text one.
    auto attrAt = [](const auto& image, std::size_t cols, std::size_t row, std::size_t col) {
        return image[(row * cols + col) * 2 + 1];
    };
    for (std::size_t row = 0; row < 17; ++row) {
        for (std::size_t col = 0; col < 20; ++col) {
            // The outermost row or column on any side is frame; all other cells must carry the
            // text attribute.
            const bool ring = row == 0 || row == 16 || col == 0 || col == 19;
            EXPECT_EQ(attrAt(Calculator.CalculatorImage, 20, row, col), ring ? 0x1F : 0x17)
                << row << col;
        }
    }
    for (std::size_t row = 0; row < 12; ++row) {
        for (std::size_t col = 0; col < 18; ++col) {
            const bool ring = row == 0 || row == 11 || col == 0 || col == 17;
            EXPECT_EQ(attrAt(AmountEntry.RegistersImage, 18, row, col), ring ? 0x1F : 0x17)
                << row << col;
        }
    }
}

TEST_F(CalculatorTest, StartUpClearsTheRunsState) {
    // Every value checked below is first moved away from its start-up state, so the test fails if
    // InitCalculator leaves one of them alone.
    AmountEntry.Registers[4] = Amount("1");
    Calculator.Operand = Amount("2");
    Calculator.PendingOperator = '+';
    AmountEntry.TapeOn = true;
    AmountEntry.CalculatorActive = true;
    BuildCalculatorWindows(0x1F, 0x17, 15, 6);
    InitCalculator();
    EXPECT_EQ(AmountEntry.Registers, (std::array<Real6, RegisterCount>{}));
    EXPECT_EQ(Calculator.Operand, Real6Zero);
    EXPECT_EQ(Calculator.PendingOperator, ' ');
    EXPECT_FALSE(AmountEntry.TapeOn);
    EXPECT_FALSE(AmountEntry.CalculatorActive);
    EXPECT_EQ(VideoLayer.WindowTable[CalculatorWindow].Left, 25);
    // The default top is 8, and the registers window ends 11 rows below it, at 19.
    EXPECT_EQ(VideoLayer.WindowTable[RegistersWindow].Bottom, 19);
    // Byte 1 is the attribute of the top left frame cell, which shows that the picture was redrawn
    // in the default colour.
    EXPECT_EQ(Calculator.CalculatorImage[1], 0x70);
}

}  // namespace
}  // namespace tb
