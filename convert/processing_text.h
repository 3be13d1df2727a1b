// The first message line of a conversion: "Processing " and the family of
// files in the highlight colour.
#pragma once

#include <string_view>

namespace tb {

// MessageText1 := "Processing " family ending, the family highlighted.
void SetProcessingText(std::string_view family, std::string_view ending);

}  // namespace tb
