// A whole number asked for on the two message lines.
#pragma once

#include <cstdint>
#include <string_view>

namespace tb {

// Shows line1 and line2 (colour texts) on the message lines and lets the
// user type a whole number one column after line2; value takes it unless
// Esc ended the entry. Key tells how the entry ended. Both message lines
// are blank afterwards. A number outside int16 keeps its low 16 bits.
void PromptInteger(int16_t& value, std::string_view line1, std::string_view line2);

}  // namespace tb
