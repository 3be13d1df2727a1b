#include "input/prompted_input.h"

#include <charconv>
#include <string>
#include <system_error>

#include "core/real6.h"
#include "popups/amount_entry.h"
#include "screen/keyboard.h"
#include "screen/message_lines.h"
#include "screen/video.h"

namespace tb {
namespace {

// The whole number a text spells once its blanks and points are dropped;
// 0 when it spells none or none that fits 32 bits.
int32_t WholeNumberFromText(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (c != ' ' && c != '.') digits += c;
    }
    const char* end = digits.data() + digits.size();
    int32_t number = 0;
    auto [stop, error] = std::from_chars(digits.data(), end, number);
    if (error != std::errc{} || stop != end) return 0;
    return number;
}

}  // namespace

void PromptInteger(int16_t& value, std::string_view line1, std::string_view line2) {
    PushWindow(MessageWindow);
    ShowMessageLines(line1, line2);
    Real6 number = Real6FromInt(value);
    GotoWin(static_cast<uint8_t>(VideoLayer.WinX + 1), 2);
    EditAmount(number, false);
    std::string text = Real6ToFixed(number, 0);
    if (Keyboard.Key != Keys::Esc) {
        // Only the low 16 bits of a larger number remain.
        value = static_cast<int16_t>(WholeNumberFromText(text));
    }
    PopWindow();
    ShowMessageLines("", "");
}

}  // namespace tb
