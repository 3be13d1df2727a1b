// A Real6's six bytes as the tests write them: "80 73 37 2A 42 5D ", each
// byte in hex and a blank after it.
#pragma once

#include <cstdint>
#include <string>

#include "core/real6.h"

namespace tb::testing {

inline std::string Hex(const Real6& value) {
    std::string text;
    for (uint8_t byte : value.Bytes) {
        static constexpr char Digits[] = "0123456789ABCDEF";
        text += Digits[byte >> 4];
        text += Digits[byte & 0x0F];
        text += ' ';
    }
    return text;
}

}  // namespace tb::testing
