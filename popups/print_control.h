// Printing to a DOS device or file, one character at a time, with an
// optional pause at the start of a page and an abort on ESC.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/counted_string.h"

namespace tb {

// The unit's state (the output file apart), assigned whole by InitPrint.
struct PrintControlState {
    CountedString<63> OutputName;  // DOS device or file name printed to

    bool PrinterOpen = false;    // the output is open
    bool PrintAborted = false;   // stopped: the open or a write failed, or ESC was pressed
    bool PrintPauses = false;    // pause before the first character of a page
    bool PrintFormfeeds = true;  // the printer takes form feeds (kept for the modules)

    int16_t LinesPerPage = 66;  // page length (kept for the modules)
    int16_t LineCount = 0;      // line feeds sent since the page began
    int16_t PageCount = 0;      // page number; 0 until opened outside the calculator
    bool operator==(const PrintControlState&) const = default;
};
inline PrintControlState PrintControl;

// Start-up: the output closed and the start values.
void InitPrint();
// Opens OutputName (its trailing blanks removed) for writing, creating or
// emptying a file; a failure is shown and waits for a key.
void OpenPrinter();
// Closes the output, dropping its status.
void ClosePrinter();
// Sends text one character at a time; ESC stops the printout, and with
// PrintPauses a page begins with a pause.
void PrintText(std::string_view text);

}  // namespace tb
