// The amount entry: one Real6 value edited in place on the screen the way an
// adding machine takes digits, with the ten stored registers that any amount
// field can recall (key R) and the switch of the printed tape (Ctrl-P).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/real6.h"

namespace tb {

constexpr int RegisterCount = 10;
// An amount field: 13 characters with two decimals.
constexpr uint8_t AmountWidth = 13;
constexpr uint8_t AmountDecimals = 2;
constexpr uint16_t RegistersWindow = 4;

// The registers window framed: 12 rows of 18 cells, two bytes per cell.
constexpr std::size_t RegistersImageRows = 12;
constexpr std::size_t RegistersImageCols = 18;
using RegistersPicture = std::array<uint8_t, RegistersImageRows * RegistersImageCols * 2>;

// The unit's state, assigned whole by InitCalculator, whose registers
// window it shares.
struct AmountEntryState {
    // Register 0 is also the calculator's display value.
    std::array<Real6, RegisterCount> Registers{};
    bool TapeOn = false;            // every calculator operation is printed
    bool CalculatorActive = false;  // the calculator is open
    RegistersPicture RegistersImage{};
    bool operator==(const AmountEntryState&) const = default;
};
inline AmountEntryState AmountEntry;

// Value as an amount field shows it: thousands separators, right-aligned
// in width; when it does not fit, the bare word "Overflow", neither cut nor
// widened to width.
std::string AmountText(const Real6& value, uint8_t width, uint8_t decimals);

// Edits value at the current output position: 13 characters with two
// decimals when decimals is set, else 5 characters of whole number. Returns
// on the first key that is not an editing key; that key stays in Key and
// UpKey for the caller. Value changes only when a number was typed.
void EditAmount(Real6& value, bool decimals);

// Shows the registers over the screen; a digit key copies that register
// into value. The key pressed stays in Key.
void PickRegister(Real6& value);

// Switches tape printing on (opening the printer) or off (closing it).
void ToggleTape();

}  // namespace tb
