// Whole numbers and amounts as texts for fixed-width fields.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/real6.h"

namespace tb {

// Value right-aligned in Width characters (1 to 15, any other width is 15),
// filled on the left with Fill; Width asterisks when it does not fit. A Fill
// of code 0 gives the digits alone.
std::string IntToText(int16_t value, char fill, uint8_t width);

// What RealToText gives for a number or arguments that do not fit.
inline constexpr std::string_view OverflowText = "Overflow";

// Value with Decimals decimals right-aligned in Width characters (1 to 15),
// with a comma between groups of three digits when Commas is set; the bare
// word "Overflow" when the number or the arguments do not fit.
std::string RealToText(const Real6& value, bool commas, uint8_t width, uint8_t decimals);

}  // namespace tb
