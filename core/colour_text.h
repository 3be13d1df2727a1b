// Colour text: a counted string in which a 0 byte followed by an attribute
// byte switches the colour of the characters after it. Both bytes count in
// the length and take no screen cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/counted_string.h"

namespace tb {

template <std::size_t N>
using ColourText = CountedString<N>;

// The two bytes that switch to attribute attr, for composing colour texts.
inline std::string ColourSwitch(uint8_t attr) {
    return std::string{'\0', static_cast<char>(attr)};
}

}  // namespace tb
