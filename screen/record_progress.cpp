#include "screen/record_progress.h"

#include <string>

#include "screen/message_lines.h"

namespace tb {

namespace {

// A count right-aligned in five blank-padded characters; one that does not
// fit shows as five asterisks, as the integer format does. Counts are 32-bit
// so that files of more than 32,767 records show their true position.
std::string Count(int32_t value) {
    std::string digits = std::to_string(value);
    if (digits.size() > 5) return "*****";
    return std::string(5 - digits.size(), ' ') + digits;
}

}  // namespace

void ShowRecordProgress(int32_t current, int32_t total) {
    std::string text(NormalSwitch.View());
    text += "Processing record ";
    text += HighlightSwitch.View();
    text += Count(current);
    text += NormalSwitch.View();
    text += " of ";
    text += HighlightSwitch.View();
    text += Count(total);
    MessageText2.Assign(text);
    ShowMessageLines(MessageText1.View(), MessageText2.View());
}

}  // namespace tb
