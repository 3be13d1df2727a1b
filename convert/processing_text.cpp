#include "convert/processing_text.h"

#include "screen/message_lines.h"

namespace tb {

void SetProcessingText(std::string_view family, std::string_view ending) {
    MessageText1.Assign(NormalSwitch.View());
    MessageText1.Append("Processing ");
    MessageText1.Append(HighlightSwitch.View());
    MessageText1.Append(family);
    MessageText1.Append(NormalSwitch.View());
    MessageText1.Append(ending);
}

}  // namespace tb
