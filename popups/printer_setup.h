// The printer set-up form: a pop-up over the middle of the screen in which
// the user edits the printer fields of the configuration record, each
// picked by its letter and stored as soon as it is edited.
#pragma once

#include <array>
#include <cstdint>

namespace tb {

constexpr uint16_t PrinterSetupWindow = 8;

// The form framed: 15 rows of 64 cells, two bytes per cell.
constexpr int PrinterSetupImageRows = 15;
constexpr int PrinterSetupImageCols = 64;
using PrinterSetupPicture = std::array<uint8_t, PrinterSetupImageRows * PrinterSetupImageCols * 2>;

// The unit's state, assigned whole by BuildPrinterSetupWindow.
struct PrinterSetupState {
    PrinterSetupPicture PrinterSetupImage{};
    bool operator==(const PrinterSetupState&) const = default;
};
inline PrinterSetupState PrinterSetupUnit;

// Start-up: sets window 8 and fills the form's image in the colours of the
// scheme in force.
void BuildPrinterSetupWindow();

// Writes the values of the thirteen fields into the open form.
void ShowPrinterFields();

// Runs the form until ESC at the selection prompt.
void PrinterSetup();

}  // namespace tb
