/*
 * Sends text to a DOS device or file one character at a time and lets the user stop it with ESC.
 * OpenPrinter creates the output and clears an earlier abort, PrintText writes until PrintAborted
 * is set, and ClosePrinter ends the output. They share PrintOutput and PrintControl, and after an
 * abort PrintText returns at once until the next successful open.
 */
#include "popups/print_control.h"

#include <initializer_list>

#include "core/unit_state.h"
#include "errors/file_errors.h"
#include "errors/unit_files.h"
#include "platform/dos/dos.h"
#include "platform/machine/machine.h"
#include "screen/keyboard.h"
#include "screen/message_lines.h"
#include "screen/video.h"

namespace tb {

namespace {

platform::DosFile PrintOutput;

[[maybe_unused]] const bool Registered =
    RegisterUnitState("print_control", PrintControl) &&
    RegisterUnitFile("print_control", "PrintOutput", PrintOutput);

// The calculator keeps its tape going without taking over the message lines
// or starting a page.
constexpr uint16_t CalculatorTopic = 2;

void ShowAbortHint() {
    ShowMessageLines({}, MessageLines.AbortPrintText.View());
}

// Beeps, shows the colour text made of parts as the error line and waits
// for a key.
void Alert(std::initializer_list<std::string_view> parts) {
    Beep(500, 100);
    MessageLines.ErrorText.SetLength(0);
    for (std::string_view part : parts) MessageLines.ErrorText.Append(part);
    ShowErrorAndWait();
}

// The length test comes first, so an all-blank text ends empty and the index never drops below 0.
void TrimTrailingBlanks(CountedString<63>& text) {
    while (text.Length > 0 && text.Chars[text.Length - 1u] == ' ') --text.Length;
}

}  // namespace

void InitPrint() {
    PrintControl = {};
    PrintControl.OutputName.Assign("LPT1");
    PrintOutput = platform::DosFile{};
}

void OpenPrinter() {
    if (PrintControl.PrinterOpen) ClosePrinter();
    TrimTrailingBlanks(PrintControl.OutputName);
    platform::AssignFile(PrintOutput, PrintControl.OutputName.View(), 1);
    platform::CreateFile(PrintOutput);
    // The status is taken once and kept, as it decides PrinterOpen and also picks the message.
    const int16_t status = platform::TakeIoStatus();
    PrintControl.PrinterOpen = status == platform::DosStatus::Ok;
    if (!PrintControl.PrinterOpen) {
        IoStatusText(status);
        MessageLines.ErrorText.Assign(FileErrors.IoStatusMessage.View());
        ShowErrorAndWait();
    } else if (MessageLines.CurrentTopic != CalculatorTopic) {
        ShowAbortHint();
        PrintControl.PageCount = 1;
        PrintControl.LineCount = 0;
    }
    PrintControl.PrintAborted = !PrintControl.PrinterOpen;
}

void ClosePrinter() {
    platform::CloseFile(PrintOutput);
    platform::TakeIoStatus();
    PrintControl.PrinterOpen = false;
}

void PrintText(std::string_view text) {
    if (PrintControl.PrintAborted) return;
    IdleStep();
    // The pause depends on LineCount, not on the first call: texts without a line feed pause again
    // each time. PageCount stays 0 for an output opened from the calculator after InitPrint, which
    // keeps the tape from pausing.
    if (PrintControl.PrintPauses && PrintControl.LineCount == 0 && PrintControl.PageCount > 0) {
        Alert({MessageLines.HighlightSwitch.View(), "Print Pause.",
               MessageLines.NormalSwitch.View(), "  Set printer"});
        ShowAbortHint();
    }
    platform::Machine& machine = platform::TheMachine();
    for (const char character : text) {
        if (PrintControl.PrintAborted) break;
        if (character == '\n') ++PrintControl.LineCount;
        platform::WriteRecord(PrintOutput, &character);
        if (platform::TakeIoStatus() != platform::DosStatus::Ok) PrintControl.PrintAborted = true;
        // Only ESC stops the printout; any other key is taken and dropped.
        if (!PrintControl.PrintAborted && machine.KeyWaiting()) {
            // Read only when a key is waiting, so printing does not block. At most one key is
            // taken per character, after that character was written.
            GetKey();
            PrintControl.PrintAborted = Keyboard.Key == Keys::Esc;
        }
        // Reached once per abort, since the test at the top of the loop then ends it.
        if (PrintControl.PrintAborted)
            Alert({MessageLines.HighlightSwitch.View(), "Printing aborted!"});
    }
}

}  // namespace tb
