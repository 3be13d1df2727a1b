/*
 * Runs the set-up form with typed keys and checks the configuration record, the print control's
 * copies and the screen. The key hook keeps a copy of the screen at each wait, so a test can look
 * at the form as it was before a given key, although the form is gone when PrinterSetup returns.
 * Run clears those copies, queues the keys and opens the form; its keys must end with an ESC at
 * the selection prompt. SetUp puts the record on its defaults and clears ConfigChanged, so a set
 * flag comes from the test.
 */
#include "popups/printer_setup.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/config_file.h"
#include "input/field_editor.h"
#include "layouts/config_record.h"
#include "popups/calculator.h"
#include "popups/print_control.h"
#include "screen/keyboard.h"
#include "screen/message_lines.h"
#include "screen/screen_regions.h"
#include "screen/video.h"
#include "support/machine_fixture.h"
#include "support/screens_at_waits.h"
#include "support/temp_drive.h"
#include "support/window_image_text.h"

namespace tb {
namespace {

using testing::AttrAtWait;
using testing::CellsAtWait;
using testing::ScreensAtWaits;

// The form's window: interior columns 9 to 70, rows 5 to 17.
constexpr int Left = 9;
constexpr int Top = 5;

// The screen cells of a field at its window position.
std::string FieldAtWait(std::size_t wait, int x, int y, int width) {
    // Turns a window position into a screen position, both counted from 1: the form length at 58,
    // 9 is on row 5 + 9 - 1 = 13, column 9 + 58 - 1 = 66.
    return CellsAtWait(wait, Top + y - 1, Left + x - 1, width);
}

// Stored during the wait, because PrinterSetup pops its topic before it returns.
uint16_t TopicAtFirstWait = 0;
// Run at the first wait for a key, before the key is read.
std::function<void()> AtFirstWait;

std::string Blanks(std::size_t count) {
    return std::string(count, ' ');
}

class PrinterSetupTest : public testing::MachineFixture {
  protected:
    void SetUp() override {
        MachineFixture::SetUp();
        drive = std::make_unique<testing::TempDrive>("printer");
        InitKeyboard();
        InitFieldEditor();
        InitPrint();
        InitCalculator();
        BuildPrinterSetupWindow();
        SetConfigDefaults();
        // InitPrint stored its own name, so the record's default is copied over it to start with
        // both in step.
        PrintControl.OutputName.Assign(ConfigUnit.Config.PrinterFileName.View());
        ConfigUnit.ConfigChanged = false;
        AtFirstWait = nullptr;
        KeyHookUnit.KeyHook = [] {
            // No screen kept yet means this is the first wait of the run. That holds because Run
            // empties the list and the reader below fills it.
            if (ScreensAtWaits.empty()) {
                TopicAtFirstWait = MessageLines.CurrentTopic;
                if (AtFirstWait) AtFirstWait();
            }
            testing::ScreenKeepingReader();
        };
        ScreensAtWaits.clear();
        machine->OnKeysExhausted = [this] {
            ADD_FAILURE() << "an unexpected wait for a key";
            // Up to 20 unexpected waits are answered with ESC and reported; one more aborts, as
            // the form is then not ending.
            if (++unexpectedWaits > 20) std::abort();
            Type("{Esc}");
        };
    }

    void TearDown() override { drive.reset(); }

    void Run(const std::string& keys) {
        ScreensAtWaits.clear();
        Type(keys);
        PrinterSetup();
    }

    std::unique_ptr<testing::TempDrive> drive;
    int unexpectedWaits = 0;
};

TEST_F(PrinterSetupTest, EscAtOnceGivesTheScreenMessageLinesAndCursorBack) {
    // Both start values are tried, to show that a visit without edits neither sets nor clears the
    // flag.
    for (const bool changedBefore : {false, true}) {
        SCOPED_TRACE(changedBefore);
        // With a pattern in the cells, one that is not put back shows up as a difference; on a
        // blank screen it could pass unnoticed.
        testing::FillWithPattern(machine->CellsToWrite());
        PushWindow(WorkAreaWindow);
        GotoWin(33, 12);
        SetCursorShape(LargeCursor);
        ScreenRegions.SavedAttrs.Assign("kept");
        const auto before = machine->Cells();
        ConfigUnit.ConfigChanged = changedBefore;
        Run("{Esc}");
        ASSERT_EQ(ScreensAtWaits.size(), 1u);
        EXPECT_EQ(TopicAtFirstWait, 27);
        EXPECT_EQ(CellsAtWait(0, 24, 1, 11), "Esc to exit");
        EXPECT_EQ(AttrAtWait(0, 24, 1), MessageLines.Colours.Highlight);
        // The prompt has 16 characters, so the second blank is the cell after it.
        EXPECT_EQ(CellsAtWait(0, 25, 1, 17), "Make Selection:  ");
        // The frame starts at screen column 8 and the title at image column 24, hence column 32 on
        // the row above the interior.
        EXPECT_EQ(CellsAtWait(0, Top - 1, Left + 23, 15), " PRINTER SETUP ");
        testing::ExpectSameBesideStatusLine(before, machine->Cells());
        // The machine counts the cursor from 0 and GotoWin from 1.
        EXPECT_EQ(machine->CursorRow(), 12 - 1);
        EXPECT_EQ(machine->CursorCol(), 33 - 1);
        EXPECT_EQ(VideoLayer.CurrentWindow, WorkAreaWindow);
        EXPECT_EQ(VideoLayer.CursorShape, LargeCursor);
        EXPECT_EQ(ScreenRegions.SavedAttrs.View(), "kept");
        EXPECT_EQ(ConfigUnit.ConfigChanged, changedBefore);
        // Takes back the PushWindow above, so that the second round starts from the same windows.
        PopWindow();
    }
}

TEST_F(PrinterSetupTest, ANewPrinterNameIsStoredInUpperCaseAndPrintedTo) {
    Run("a{Home}lpt2{Enter}{Esc}");
    const std::string expected = "LPT2" + Blanks(27);
    EXPECT_EQ(ConfigUnit.Config.PrinterFileName.View(), expected);
    EXPECT_EQ(PrintControl.OutputName.View(), expected);
    EXPECT_TRUE(ConfigUnit.ConfigChanged);
    // Two waits at the selection prompt, for a and the last ESC, and six in the editor: Home, four
    // characters and Enter.
    ASSERT_EQ(ScreensAtWaits.size(), 2u + 6u);
    EXPECT_EQ(FieldAtWait(0, 28, 1, 31), "LPT1" + Blanks(27));
    EXPECT_EQ(FieldAtWait(ScreensAtWaits.size() - 1, 28, 1, 31), expected);
}

// One edit of one field. Value is a function because it has to be read after the form has run.
struct FieldCase {
    const char* Keys;
    std::function<void()> Prepare;  // the record before the form opens
    std::function<int()> Value;     // the field the keys edit
    int Expected;
    bool Changed;
};

// Packs two values in one number: the record's byte as tens and the print control's copy as units.
// 11 is on in both, 0 is off in both, and 10 or 1 would mean that they disagree.
int Pause() {
    return ConfigUnit.Config.PauseBetweenPages * 10 + (PrintControl.PrintPauses ? 1 : 0);
}
// Packed the same way. InitPrint sets the copy to on while the default record has it off, so this
// starts as 1, and answering n brings it to 0 without a change in the record.
int Formfeed() {
    return ConfigUnit.Config.SupportFormfeed * 10 + (PrintControl.PrintFormfeeds ? 1 : 0);
}

TEST_F(PrinterSetupTest, EachFieldTakesWhatItsEditorAccepts) {
    const auto pauseOn = [] {
        ConfigUnit.Config.PauseBetweenPages = 1;
        PrintControl.PrintPauses = true;
    };
    const auto format = [] { return int{ConfigUnit.Config.PhonePrintFormat}; };
    const auto mode = [] { return int{ConfigUnit.Config.PhonePrintMode}; };
    const auto top = [] { return int{ConfigUnit.Config.EnvelopeTopMargin.Get()}; };
    const auto left = [] { return int{ConfigUnit.Config.EnvelopeLeftMargin.Get()}; };
    const auto length = [] { return int{ConfigUnit.Config.FormLength.Get()}; };
    // ESC counts as no for a yes/no field, but leaves a digit or number field as it was. Such
    // cases need a second ESC to close the form.
    const std::vector<FieldCase> cases = {
        // Pause and formfeed: the record's byte and the print control's copy.
        {"g{Esc}{Esc}", nullptr, Pause, 0, false},
        {"g{Esc}{Esc}", pauseOn, Pause, 0, true},
        {"gy{Esc}", nullptr, Pause, 11, true},
        {"gqn{Esc}", pauseOn, Pause, 0, true},
        {"iY{Esc}", nullptr, Formfeed, 11, true},
        {"in{Esc}", nullptr, Formfeed, 0, false},
        {"k4{Esc}", nullptr, format, 1, false},
        {"k2{Esc}", nullptr, format, 2, true},
        {"k0{Esc}", nullptr, format, 0, true},
        {"k3{Esc}", nullptr, format, 3, true},
        {"k{Esc}{Esc}", nullptr, format, 1, false},
        {"m0{Esc}", nullptr, mode, 1, false},
        {"m4{Esc}", nullptr, mode, 1, false},
        {"m3{Esc}", nullptr, mode, 3, true},
        {"h1000{Enter}{Esc}", nullptr, top, 1000, true},
        {"h12{Esc}{Esc}", nullptr, top, 8, false},
        {"h8{Enter}{Esc}", nullptr, top, 8, false},
        {"j12{Enter}{Esc}", nullptr, left, 12, true},
        {"L72{Enter}{Esc}", nullptr, length, 72, true},
        {"x{Esc}", nullptr, length, 66, false},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.Keys);
        SetConfigDefaults();
        InitPrint();
        // Runs after both resets, which would otherwise wipe out what it prepares.
        if (c.Prepare) c.Prepare();
        ConfigUnit.ConfigChanged = false;
        Run(c.Keys);
        EXPECT_EQ(c.Value(), c.Expected);
        EXPECT_EQ(ConfigUnit.ConfigChanged, c.Changed);
    }
}

TEST_F(PrinterSetupTest, AMarginTooWideShowsAsteriskAndTheMessageLinesComeBack) {
    // 999 is the widest value the three places can show. 1000 is stored all the same and appears
    // as asterisks.
    const struct {
        const char* Keys;
        int16_t Value;
        const char* Shown;
    } cases[] = {
        {"h999{Enter}{Esc}", 999, "[999]"},
        {"h1000{Enter}{Esc}", 1000, "[***]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Keys);
        ShowMessageLines("line one", "line two");
        Run(c.Keys);
        EXPECT_EQ(ConfigUnit.Config.EnvelopeTopMargin.Get(), c.Value);
        // The last wait is the one for the closing ESC, when the fields have been redrawn with the
        // new value.
        EXPECT_EQ(FieldAtWait(ScreensAtWaits.size() - 1, 57, 7, 5), c.Shown);
        // The margin prompt and the selection prompt both wrote on these lines, so finding the old
        // texts proves that they were saved and restored.
        EXPECT_EQ(Row(24), "line one" + Blanks(72));
        EXPECT_EQ(Row(25), "line two" + Blanks(72));
    }
}

TEST_F(PrinterSetupTest, ControlTextsKeepTheirCaseAndBlanks) {
    // Three edits in one run: b stores two letters, c is left with ESC and stays blank, and f
    // steps over two blanks so that Z becomes the third character.
    Run("b{Home}ab{Enter}c{Esc}f{Home}{Right}{Right}Z{Enter}{Esc}");
    EXPECT_EQ(ConfigUnit.Config.StartListingCodes.View(), "ab" + Blanks(29));
    EXPECT_EQ(ConfigUnit.Config.ResetCodes.View(), Blanks(31));
    EXPECT_EQ(ConfigUnit.Config.EnvelopeCodes.View(), "  Z" + Blanks(28));
    EXPECT_TRUE(ConfigUnit.ConfigChanged);
    // The name typed over with the same letters is no change.
    ConfigUnit.ConfigChanged = false;
    // The same letters over the stored name leave the record's bytes equal, so the flag stays
    // clear.
    Run("a{Home}LPT1{Enter}{Esc}");
    EXPECT_FALSE(ConfigUnit.ConfigChanged);
}

TEST_F(PrinterSetupTest, TheFormShowsTheStoredValues) {
    ConfigUnit.Config.PrinterFileName.Assign("PRN");
    ConfigUnit.Config.MailingLabelCodes.Assign(std::string(31, 'M'));
    ConfigUnit.Config.PauseBetweenPages = 1;
    ConfigUnit.Config.EnvelopeTopMargin = 1000;
    ConfigUnit.Config.EnvelopeLeftMargin = -12;
    ConfigUnit.Config.PhonePrintFormat = 3;
    ConfigUnit.Config.PhonePrintMode = 2;
    Run("{Esc}");
    // A shorter text leaves no character of the form's sample value.
    EXPECT_EQ(FieldAtWait(0, 27, 1, 33), "[PRN" + Blanks(28) + "]");
    // 31 characters fill the field exactly and both brackets are still in place.
    EXPECT_EQ(FieldAtWait(0, 27, 5, 33), "[" + std::string(31, 'M') + "]");
    EXPECT_EQ(FieldAtWait(0, 27, 7, 3), "[Y]");
    EXPECT_EQ(FieldAtWait(0, 27, 8, 3), "[N]");
    EXPECT_EQ(FieldAtWait(0, 27, 9, 3), "[3]");
    EXPECT_EQ(FieldAtWait(0, 57, 7, 5), "[***]");
    EXPECT_EQ(FieldAtWait(0, 57, 8, 5), "[-12]");
    EXPECT_EQ(FieldAtWait(0, 57, 9, 5), "[ 66]");
    EXPECT_EQ(FieldAtWait(0, 57, 10, 3), "[2]");
    // Screen cells of the first and last fields: the printer name at 28, 1 and the phone print
    // mode at 58, 10.
    EXPECT_EQ(AttrAtWait(0, Top, Left + 27), MessageLines.Colours.Highlight);
    EXPECT_EQ(AttrAtWait(0, Top + 9, Left + 57), MessageLines.Colours.Highlight);
}

TEST_F(PrinterSetupTest, OnlyAFormLetterRedrawsTheFields) {
    // A value that changes behind the form's back shows only when the
    // fields are written again.
    AtFirstWait = [] { ConfigUnit.Config.FormLength = 99; };
    // Five keys give five waits. x and the key after it are no field letters, so at wait 2 the
    // form still shows 66. The l asks for a redraw, which has happened by wait 4, after the first
    // ESC left the number prompt.
    Run("x{x20}l{Esc}{Esc}");
    ASSERT_EQ(ScreensAtWaits.size(), 5u);
    EXPECT_EQ(FieldAtWait(0, 58, 9, 3), " 66");
    EXPECT_EQ(FieldAtWait(2, 58, 9, 3), " 66");
    EXPECT_EQ(FieldAtWait(4, 58, 9, 3), " 99");
    // The length became 99 before the form copied the record for comparison, so the edit itself
    // changed nothing.
    EXPECT_FALSE(ConfigUnit.ConfigChanged);
}

TEST_F(PrinterSetupTest, TheImageIsTheFramedFormInTheSchemesColours) {
    const WindowRect& window = VideoLayer.WindowTable[PrinterSetupWindow];
    EXPECT_EQ(window.Left, 9);
    EXPECT_EQ(window.Top, 5);
    EXPECT_EQ(window.Right, 70);
    EXPECT_EQ(window.Bottom, 17);
    // Rows and columns of the image count from 0 and include the frame, so form row n is image row
    // n and row 14 is the lower edge.
    auto row = [](int r) {
        return testing::ImageRowText(PrinterSetupUnit.PrinterSetupImage, PrinterSetupImageCols, r);
    };
    auto attr = [](int r, int col) {
        return testing::ImageAttr(PrinterSetupUnit.PrinterSetupImage, PrinterSetupImageCols, r,
                                  col);
    };
    EXPECT_EQ(row(0), "\xD5" + std::string(22, '\xCD') + "\xAF PRINTER SETUP \xAE" +
                          std::string(23, '\xCD') + "\xB8");
    EXPECT_EQ(row(14), "\xD4" + std::string(41, '\xCD') + "\xAF ESC to exit \xAE" +
                           std::string(6, '\xCD') + "\xBE");
    EXPECT_EQ(row(7), "\xB3 G) Pause between pages.. [N]   H) Envelope Top Marg... [  5] \xB3");
    EXPECT_EQ(row(13), "\xB3       3) Selected Address              3) Envelope           \xB3");
    EXPECT_EQ(attr(0, 10), MessageLines.FieldColour);
    EXPECT_EQ(attr(14, 63), MessageLines.FieldColour);
    EXPECT_EQ(attr(5, 0), MessageLines.FieldColour);
    EXPECT_EQ(attr(5, 63), MessageLines.FieldColour);
    EXPECT_EQ(attr(1, 2), MessageLines.Colours.Highlight);    // A
    EXPECT_EQ(attr(9, 2), MessageLines.Colours.Highlight);    // K
    EXPECT_EQ(attr(10, 33), MessageLines.Colours.Highlight);  // M
    // The right-hand letters end at row 10. Below it the same column belongs to the list of
    // choices and keeps the normal colour.
    EXPECT_EQ(attr(11, 33), MessageLines.Colours.Normal);
    // Only the letter is highlighted; the bracket after it is not.
    EXPECT_EQ(attr(1, 3), MessageLines.Colours.Normal);
    EXPECT_EQ(attr(7, 34), MessageLines.Colours.Normal);
}

}  // namespace
}  // namespace tb
