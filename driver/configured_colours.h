// Turning the configured colours into the colour scheme, the shared colour
// switches and the function-key labels.
#pragma once

#include <array>

#include "core/counted_string.h"

namespace tb {

// The unit's state, assigned whole by StartConfiguredColours.
struct ConfiguredColoursState {
    // "F1 " to "F10 " with the key highlighted.
    std::array<CountedString<8>, 10> FunctionKeyLabels{};
    bool operator==(const ConfiguredColoursState&) const = default;
};
inline ConfiguredColoursState ConfiguredColours;

// No function-key labels.
void StartConfiguredColours();

// Applies the configuration's colour table and draws the status line.
void ApplyConfiguredColours();

}  // namespace tb
