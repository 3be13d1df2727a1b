/*
 * Defines the help globals, all starting zeroed or false, and the help procedures, whose bodies
 * are empty: calling them in whatever order leaves that state as it was.
 */
#include "tools/help_viewer.h"

namespace tb {

CountedString<63> HelpFileName{};
bool HelpActive = false;
std::array<uint8_t, 4> HelpColours{};
std::array<uint16_t, HelpTopicCount> TopicIndex{};
bool IndexLoaded = false;
HelpPicture HelpImage{};
const std::array<CountedString<5>, 3> IndicatorWords{};

void InitHelp() {}
void SetHelpFile(std::string_view) {}
void BuildHelpWindow(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t) {}
void ShowHelp() {}
void ShowHelpPage() {}
void NextHelpPage() {}
void PrevHelpPage() {}
void ShowIndicator(uint8_t) {}

}  // namespace tb
