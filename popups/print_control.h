// Printing to a DOS device or file, one character at a time, with an
// optional pause at the start of a page and an abort on ESC.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/counted_string.h"

namespace tb {

extern CountedString<63> OutputName;  // DOS device or file name printed to

extern bool PrinterOpen;     // the output is open
extern bool PrintAborted;    // stopped: the open or a write failed, or ESC was pressed
extern bool PrintPauses;     // pause before the first character of a page
extern bool PrintFormfeeds;  // the printer takes form feeds (kept for the modules)

extern int16_t LinesPerPage;  // page length (kept for the modules)
extern int16_t LineCount;     // line feeds sent since the page began
extern int16_t PageCount;     // page number; 0 until opened outside the calculator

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
