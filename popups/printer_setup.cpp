/*
 * Shows a framed form over the screen and edits the printer fields of ConfigUnit.Config in place.
 * BuildPrinterSetupWindow prepares the framed image at start-up, and PrinterSetup swaps it onto
 * the screen, loops over the field letters and swaps the old screen back. The letter ties the
 * parts together: it selects the screen place, the record field, the text shown and the editor.
 * Printer name, pause and form feed are copied to PrintControl when edited, so they count for
 * printing at once. ConfigChanged is set when the record's bytes differ after an edit.
 */
#include "popups/printer_setup.h"

#include <cstring>
#include <string>
#include <string_view>

#include "core/colour_text.h"
#include "core/unit_state.h"
#include "input/field_editor.h"
#include "input/number_format.h"
#include "input/prompted_input.h"
#include "layouts/config_record.h"
#include "popups/print_control.h"
#include "screen/key_hook.h"
#include "screen/keyboard.h"
#include "screen/message_lines.h"
#include "screen/screen_regions.h"
#include "screen/video.h"

namespace tb {

namespace {

[[maybe_unused]] const bool Registered = RegisterUnitState("printer_setup", PrinterSetupUnit);

constexpr uint16_t PrinterSetupTopic = 27;
constexpr int InteriorCols = PrinterSetupImageCols - 2;
constexpr std::size_t CodesWidth = 31;
// Image columns of the field letters: A to K on the left, H, J, L and M
// on the right of rows 7 to 10.
constexpr int LeftLetterCol = 2;
constexpr int RightLetterCol = 33;

// Each row must hold exactly 62 characters, as the image builder reads it by column without a
// length check. The values in brackets are samples that ShowPrinterFields writes over.
constexpr std::string_view FormRows[] = {
    " A) Printer File Name.... [TEST.FIL                       ]   ",
    " B) Start Listing........ [                               ]   ",
    " C) ReSet after printing. [                               ]   ",
    " D) Return Label......... [                               ]   ",
    " E) Mailing Label........ [                               ]   ",
    " F) Envelope ............ [                               ]   ",
    " G) Pause between pages.. [N]   H) Envelope Top Marg... [  5] ",
    " I) Support Formfeed .... [Y]   J) Envelope Left Marg.. [ 40] ",
    " K) Phone Print Format .. [1]   L) Form Length......... [ 66] ",
    "       0) Return Label          M) Phone Print Mode ... [1]   ",
    "       1) Current Address               1) Listing            ",
    "       2) All Addresses                 2) Label              ",
    "       3) Selected Address              3) Envelope           ",
};

// Counted from 1 inside the window. X 28 is the cell just after the opening bracket in column 27.
struct FieldPlace {
    uint8_t X;
    uint8_t Y;
};

// The window positions of the fields A to M.
constexpr FieldPlace FieldPlaces[13] = {
    {28, 1}, {28, 2}, {28, 3}, {28, 4}, {28, 5}, {28, 6},  {28, 7},
    {58, 7}, {28, 8}, {58, 8}, {28, 9}, {58, 9}, {58, 10},
};

// Returns a pointer into the live record, so an edit through it is stored directly. Null means
// that the letter, from G on, is not a text field, and callers use that to tell the kinds of field
// apart.
CountedString<31>* CodesField(uint8_t letter) {
    switch (letter) {
        case 'A':
            return &ConfigUnit.Config.PrinterFileName;
        case 'B':
            return &ConfigUnit.Config.StartListingCodes;
        case 'C':
            return &ConfigUnit.Config.ResetCodes;
        case 'D':
            return &ConfigUnit.Config.ReturnLabelCodes;
        case 'E':
            return &ConfigUnit.Config.MailingLabelCodes;
        case 'F':
            return &ConfigUnit.Config.EnvelopeCodes;
        default:
            return nullptr;
    }
}

LeI16* IntegerField(uint8_t letter) {
    switch (letter) {
        case 'H':
            return &ConfigUnit.Config.EnvelopeTopMargin;
        case 'J':
            return &ConfigUnit.Config.EnvelopeLeftMargin;
        case 'L':
            return &ConfigUnit.Config.FormLength;
        default:
            return nullptr;
    }
}

// What field letter shows, as many characters as its brackets hold.
std::string FieldText(uint8_t letter) {
    if (const CountedString<31>* codes = CodesField(letter)) {
        // A text shorter than the brackets must not leave the characters of
        // an earlier value showing.
        std::string text(codes->View());
        text.resize(CodesWidth, ' ');
        return text;
    }
    // A number wider than its three places is shown as asterisks: 1000 gives "***", while -12 just
    // fits.
    if (const LeI16* number = IntegerField(letter)) return IntToText(number->Get(), ' ', 3);
    switch (letter) {
        case 'G':
            return ConfigUnit.Config.PauseBetweenPages == 0 ? "N" : "Y";
        case 'I':
            return ConfigUnit.Config.SupportFormfeed == 0 ? "N" : "Y";
        case 'K':
            return IntToText(ConfigUnit.Config.PhonePrintFormat, ' ', 1);
        default:
            // With letters from A to M only M gets this far; the text and number fields have
            // returned above.
            return IntToText(ConfigUnit.Config.PhonePrintMode, ' ', 1);
    }
}

uint8_t ReadYesNoValue() {
    return ReadYesNo() ? 1 : 0;
}

// One key: a digit from low to high becomes the value, any other key is
// ignored.
void ReadDigitInto(uint8_t& value, uint8_t low, uint8_t high) {
    // Only one key is read, so a refused key also ends the edit. For K, with 0 to 3, the key 2
    // stores 2 while 4 or ESC leaves the value as it was.
    CallKeyHook();
    if (Keyboard.Key >= '0' + low && Keyboard.Key <= '0' + high)
        value = static_cast<uint8_t>(Keyboard.Key - '0');
}

void PromptIntegerField(LeI16& field, std::string_view prompt) {
    // The prompt works on a plain int16_t, so the record's LeI16 is read into one and written
    // back. If the input is cancelled the old value is stored again.
    int16_t value = field.Get();
    PromptInteger(value, " ", prompt);
    field = value;
}

// Edits the field of letter, the cursor on its place, and keeps the
// print control's copies in step.
void EditField(uint8_t letter) {
    if (CodesField(letter) != nullptr) {
        FieldEdit(*CodesField(letter),
                  letter == 'A' ? FieldKind::UpperCaseText : FieldKind::AnyText);
        // OpenPrinter uses the print control's copy, so a new name counts from the next open. The
        // field's trailing blanks are copied too and are trimmed there.
        if (letter == 'A') PrintControl.OutputName.Assign(ConfigUnit.Config.PrinterFileName.View());
        return;
    }
    switch (letter) {
        case 'G':
            ConfigUnit.Config.PauseBetweenPages = ReadYesNoValue();
            PrintControl.PrintPauses = ConfigUnit.Config.PauseBetweenPages != 0;
            break;
        case 'H':
            PromptIntegerField(ConfigUnit.Config.EnvelopeTopMargin, "Enter Top Margin");
            break;
        case 'I':
            ConfigUnit.Config.SupportFormfeed = ReadYesNoValue();
            PrintControl.PrintFormfeeds = ConfigUnit.Config.SupportFormfeed != 0;
            break;
        case 'J':
            PromptIntegerField(ConfigUnit.Config.EnvelopeLeftMargin, "Enter Left Margin");
            break;
        case 'K':
            ReadDigitInto(ConfigUnit.Config.PhonePrintFormat, 0, 3);
            break;
        case 'L':
            PromptIntegerField(ConfigUnit.Config.FormLength, "Enter Form Length");
            break;
        case 'M':
            ReadDigitInto(ConfigUnit.Config.PhonePrintMode, 1, 3);
            break;
        default:
            break;
    }
}

bool IsFormLetter(uint8_t key) {
    return key >= 'A' && key <= 'M';
}

}  // namespace

// Takes the colours from MessageLines as they are now, so the scheme must be set first and a later
// change of scheme needs the image built again.
void BuildPrinterSetupWindow() {
    PrinterSetupUnit = {};
    // The interior is 62 columns by 13 rows. The frame lies one cell outside it, which gives the
    // image its 64 by 15.
    SetWindowRect(PrinterSetupWindow, {9, 5, 70, 17});
    // The parts add up to the image width: 1 + 22 + 1 + 15 + 1 + 23 + 1 = 64. A shorter title
    // needs a longer rule beside it.
    const std::string top = "\xD5" + std::string(22, '\xCD') + "\xAF PRINTER SETUP \xAE" +
                            std::string(23, '\xCD') + "\xB8";
    const std::string bottom = "\xD4" + std::string(41, '\xCD') + "\xAF ESC to exit \xAE" +
                               std::string(6, '\xCD') + "\xBE";
    for (int row = 0; row < PrinterSetupImageRows; ++row) {
        std::string text;
        if (row == 0) {
            text = top;
        } else if (row == PrinterSetupImageRows - 1) {
            text = bottom;
        } else {
            text = "\xB3" + std::string(FormRows[row - 1]) + "\xB3";
        }
        for (int col = 0; col < PrinterSetupImageCols; ++col) {
            uint8_t attr = MessageLines.Colours.Normal;
            if (row == 0 || row == PrinterSetupImageRows - 1 || col == 0 ||
                col == PrinterSetupImageCols - 1) {
                attr = MessageLines.FieldColour;
            } else if (col == LeftLetterCol || (col == RightLetterCol && row >= 7 && row <= 10)) {
                attr = MessageLines.Colours.Highlight;
            }
            // Two bytes per cell, row by row: the letter A in row 1, column 2 is at (64 + 2) * 2 =
            // 132, with its attribute at 133.
            uint8_t* cell = &PrinterSetupUnit.PrinterSetupImage[static_cast<std::size_t>(
                (row * PrinterSetupImageCols + col) * 2)];
            cell[0] = static_cast<uint8_t>(text[static_cast<std::size_t>(col)]);
            cell[1] = attr;
        }
    }
    static_assert(sizeof(FormRows) / sizeof(FormRows[0]) == PrinterSetupImageRows - 2);
    static_assert(InteriorCols == 62);
}

// Positions are relative to the current window, so the form's window has to be pushed first. The
// cursor is hidden while it jumps through the thirteen places.
void ShowPrinterFields() {
    SetCursorShape(HiddenCursor);
    for (uint8_t letter = 'A'; letter <= 'M'; ++letter) {
        const FieldPlace& place = FieldPlaces[letter - 'A'];
        GotoWin(place.X, place.Y);
        SetCurrentAttr(MessageLines.Colours.Highlight);
        WriteColourText(FieldText(letter));
    }
    SetCursorShape(NormalCursor);
}

void PrinterSetup() {
    ReadCursor();
    const uint8_t x = VideoLayer.WinX;
    const uint8_t y = VideoLayer.WinY;
    const uint8_t shape = VideoLayer.CursorShape;
    std::array<uint8_t, 2 * 80 * 2> messageLines{};
    SetRegion(MessageWindow, false);
    SaveRegion(messageLines.data());
    // Kept as a copy and put back at the end, so the caller finds its own value whatever the form
    // did in between.
    const CountedString<80> savedAttrs = ScreenRegions.SavedAttrs;

    SetRegion(PrinterSetupWindow, true);
    // Swaps the image with the screen, so from here until the second exchange PrinterSetupImage
    // holds the covered cells. Building the image anew in between would lose them.
    ExchangeRegion(PrinterSetupUnit.PrinterSetupImage.data());
    PushWindow(PrinterSetupWindow);
    bool redraw = true;
    bool done = false;
    PushTopic(PrinterSetupTopic);
    std::string prompt(MessageLines.NormalSwitch.View());
    prompt += "Make Selection: ";
    do {
        if (redraw) {
            ShowPrinterFields();
            redraw = false;
        }
        // Written on every turn, because the number prompts use the same lines.
        ShowMessageLines(MessageLines.EscToExitText.View(), prompt);
        CallKeyHook();
        // Decided before the field is edited: an ESC typed inside an editor ends that edit and not
        // the form.
        done = Keyboard.Key == Keys::Esc;
        const uint8_t letter = Keyboard.UpKey;
        if (IsFormLetter(letter)) {
            const FieldPlace& place = FieldPlaces[letter - 'A'];
            GotoWin(place.X, place.Y);
            redraw = true;
            // The whole record is compared, so retyping the same value is no change. The flag is
            // only ever set here, which keeps a change made earlier.
            const ConfigRecord before = ConfigUnit.Config;
            EditField(letter);
            if (std::memcmp(&before, &ConfigUnit.Config, sizeof(ConfigRecord)) != 0)
                ConfigUnit.ConfigChanged = true;
        }
    } while (!done);

    SetRegion(PrinterSetupWindow, true);
    ExchangeRegion(PrinterSetupUnit.PrinterSetupImage.data());
    PopWindow();
    PopTopic();
    ScreenRegions.SavedAttrs = savedAttrs;
    // The saved position belongs to the caller's window, so that window must be current again
    // before the cursor moves.
    GotoWin(x, y);
    SetCursorShape(shape);
    SetRegion(MessageWindow, false);
    RestoreRegion(messageLines.data());
}

}  // namespace tb
