/*
 * Sends text to one output, a DOS device or file, and keeps the line count and abort flag that
 * later calls depend on. OpenPrinter must succeed before PrintText is used: it clears
 * PrintAborted, which a failed write or ESC sets again. From then on PrintText returns at once
 * until a new open or InitPrint, while the output itself stays open until ClosePrinter.
 */
#include "popups/print_control.h"

#include <initializer_list>

#include "core/unit_state.h"
#include "errors/file_errors.h"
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
    ShowMessageLines({}, AbortPrintText.View());
}

// Beeps, shows the colour text made of parts as the error line and waits
// for a key.
void Alert(std::initializer_list<std::string_view> parts) {
    Beep(500, 100);
    ErrorText.SetLength(0);
    for (std::string_view part : parts) ErrorText.Append(part);
    ShowErrorAndWait();
}

// A name of blanks alone ends with Length 0; "LPT1" and 27 blanks goes from 31 to 4.
void TrimTrailingBlanks(CountedString<63>& text) {
    while (text.Length > 0 && text.Chars[text.Length - 1u] == ' ') --text.Length;
}

}  // namespace

void InitPrint() {
    PrintControl = {};
    OutputName.Assign("LPT1");
    PrintOutput = platform::DosFile{};
}

void OpenPrinter() {
    if (PrinterOpen) ClosePrinter();
    TrimTrailingBlanks(OutputName);
    platform::AssignFile(PrintOutput, OutputName.View(), 1);
    platform::CreateFile(PrintOutput);
    // Taken once and kept, because the same value decides PrinterOpen and selects the message.
    const int16_t status = platform::TakeIoStatus();
    PrinterOpen = status == platform::DosStatus::Ok;
    if (!PrinterOpen) {
        IoStatusText(status);
        ErrorText.Assign(IoStatusMessage.View());
        ShowErrorAndWait();
    } else if (CurrentTopic != CalculatorTopic) {
        ShowAbortHint();
        PageCount = 1;
        LineCount = 0;
    }
    PrintAborted = !PrinterOpen;
}

void ClosePrinter() {
    platform::CloseFile(PrintOutput);
    platform::TakeIoStatus();
    PrinterOpen = false;
}

void PrintText(std::string_view text) {
    if (PrintAborted) return;
    IdleStep();
    // LineCount stays 0 until a line feed is sent, so several short texts at the top of a page
    // each pause. PageCount 0, which an open from the calculator leaves untouched, means no pause.
    if (PrintPauses && LineCount == 0 && PageCount > 0) {
        Alert({HighlightSwitch.View(), "Print Pause.", NormalSwitch.View(), "  Set printer"});
        ShowAbortHint();
    }
    platform::Machine& machine = platform::TheMachine();
    for (const char character : text) {
        if (PrintAborted) break;
        if (character == '\n') ++LineCount;
        // The character goes out before the keyboard is looked at, so ESC takes effect after it:
        // printing "def" with ESC waiting still sends "d".
        platform::WriteRecord(PrintOutput, &character);
        if (platform::TakeIoStatus() != platform::DosStatus::Ok) PrintAborted = true;
        // Only ESC stops the printout; any other key is taken and dropped.
        if (!PrintAborted && machine.KeyWaiting()) {
            GetKey();
            PrintAborted = Key == Keys::Esc;
        }
        if (PrintAborted) Alert({HighlightSwitch.View(), "Printing aborted!"});
    }
}

}  // namespace tb
