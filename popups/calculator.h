// The pop-up adding-machine calculator: a framed window over the screen
// with a scrolling tape, one line per operation, printed as well while the
// tape is switched on. Register 0 of the amount entry is its display.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/real6.h"

namespace tb {

constexpr uint16_t CalculatorWindow = 3;

// The calculator window framed: 17 rows of 20 cells, two bytes per cell.
constexpr std::size_t CalculatorImageRows = 17;
constexpr std::size_t CalculatorImageCols = 20;
using CalculatorPicture = std::array<uint8_t, CalculatorImageRows * CalculatorImageCols * 2>;

// The unit's state, assigned whole by InitCalculator.
struct CalculatorState {
    Real6 Operand{};                // the first operand of the pending operation
    uint8_t PendingOperator = ' ';  // the key of the pending operation; a blank when none
    CalculatorPicture CalculatorImage{};
    bool operator==(const CalculatorState&) const = default;
};
inline CalculatorState Calculator;

// Start-up: windows and images in the default place and colours, the
// registers and the running total cleared, the tape off (the amount
// entry's state is assigned whole here too).
void InitCalculator();

// Places the calculator window (window 3) with its top-left interior cell
// at left, top and its registers window (window 4) over it, and draws both
// images in the given frame and text attributes.
void BuildCalculatorWindows(uint8_t frame, uint8_t text, uint8_t left, uint8_t top);

// Runs the calculator until ESC; what was on the screen under it comes
// back afterwards.
void RunCalculator();

}  // namespace tb
