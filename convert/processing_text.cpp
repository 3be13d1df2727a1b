/*
 * Wraps the family in the highlight and normal switches, so that the ending returns to the normal
 * colour, and stores the line through SetMessageText1.
 */
#include "convert/processing_text.h"

#include <string>

#include "screen/message_lines.h"

namespace tb {

void SetProcessingText(std::string_view family, std::string_view ending) {
    std::string text(MessageLines.NormalSwitch.View());
    text += "Processing ";
    text += MessageLines.HighlightSwitch.View();
    text += family;
    text += MessageLines.NormalSwitch.View();
    text += ending;
    SetMessageText1(text);
}

}  // namespace tb
