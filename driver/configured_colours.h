// Turning the configured colours into the colour scheme, the shared colour
// switches and the function-key labels.
#pragma once

#include <array>

#include "core/counted_string.h"

namespace tb {

// "F1 " to "F10 " with the key highlighted.
extern std::array<CountedString<8>, 10> FunctionKeyLabels;

// No function-key labels.
void StartConfiguredColours();

// Applies the configuration's colour table and draws the status line.
void ApplyConfiguredColours();

}  // namespace tb
