// Printing text lines to a printer device or file, with paging, a pause
// between pages and an abort on ESC.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/counted_string.h"

namespace tb {

extern CountedString<63> OutputName;  // DOS device or file name printed to

extern bool PrinterOpen;     // the output is open
extern bool PrintAborted;    // the user aborted, or the output failed
extern bool PrintPauses;     // pause for the paper at each new page
extern bool PrintFormfeeds;  // end each page with a form feed

extern int16_t LinesPerPage;  // lines printed on a page
extern int16_t LineCount;     // lines printed on the current page
extern int16_t PageCount;     // pages begun

// Resets the print state before a new print run.
void InitPrint();
// Opens the output named by OutputName.
void OpenPrinter();
// Finishes the last page and closes the output.
void ClosePrinter();
// Prints text to the output.
void PrintText(std::string_view text);

}  // namespace tb
