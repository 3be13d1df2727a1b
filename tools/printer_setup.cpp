/*
 * Defines the zeroed setup image and three procedures with empty bodies.
 */
#include "tools/printer_setup.h"

namespace tb {

PrinterSetupPicture PrinterSetupImage{};

void BuildPrinterSetupWindow() {}
void ShowPrinterFields() {}
void PrinterSetup() {}

}  // namespace tb
