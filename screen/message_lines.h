// The colour scheme, the two message lines (rows 24 and 25), the status line
// (row 23) with the title of the current topic, and the error line.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/counted_string.h"

namespace tb {

struct ColourScheme {
    uint8_t Normal;
    uint8_t Highlight;
    uint8_t LineColour;
    uint8_t ScrollColour;
    uint8_t NumColour;
    uint8_t CapsColour;
    uint8_t FieldColour;
    uint8_t HintColour;
};

constexpr ColourScheme DefaultColourScheme{7, 15, 7, 143, 7, 7, 112, 112};

// The unit's state is one struct, kept in message_lines.cpp and assigned
// whole by InitMessageLines; these are its fields.
extern ColourScheme& Colours;
extern uint8_t& FieldColour;
extern uint8_t& HintColour;

// Read freely; changed only by SetColourScheme and the setters below,
// which first settle a drawing put off and note the change.
extern const CountedString<2>& NormalSwitch;
extern const CountedString<2>& HighlightSwitch;
extern const CountedString<95>& MessageText1;
extern const CountedString<95>& MessageText2;
extern CountedString<95>& SeparatorLine;
extern CountedString<95>& ErrorText;

// Standard prompt texts, recoloured whenever the scheme changes.
extern CountedString<20>& EscToExitText;
extern CountedString<20>& DosExitText;
extern CountedString<30>& PressAnyKeyText;
extern CountedString<20>& PleaseWaitText;
extern CountedString<25>& AreYouSureText;
extern CountedString<40>& AbortPrintText;
extern CountedString<8>& CapsIndicator;
extern CountedString<8>& NumIndicator;
extern CountedString<8>& ScrollIndicator;
extern CountedString<8>& IndicatorBlank;

constexpr int TopicCount = 48;
constexpr int TopicStackSize = 32;
extern uint16_t& CurrentTopic;
extern std::array<CountedString<15>, TopicCount>& TopicTitles;
extern std::array<uint16_t, TopicStackSize>& TopicStack;
extern uint16_t& TopicStackTop;

// Start-up: the default colour scheme and its texts, no message, error or
// topic, nothing taken as shown.
void InitMessageLines();
void SetColourScheme(const ColourScheme& scheme, bool drawNow);
void SetMessageText1(std::string_view text);
void SetMessageText2(std::string_view text);
void ShowMessageLines(std::string_view line1, std::string_view line2);
// ShowMessageLines(MessageText1, MessageText2).
void ShowMessageTexts();
// Whether the last drawing was ShowMessageTexts and nothing changed since.
bool MessageTextsShownSteadily();
// While the texts are shown steadily: MessageText2's characters, to change
// in place (characters only, never a colour switch), followed by
// PutOffMessageTexts, which counts the drawing of the changed text as made
// and makes it when anyone next looks at or changes the screen.
char* ShownMessageText2Chars();
void PutOffMessageTexts();
void ShowErrorAndWait();
void PushTopic(uint16_t topic);
void PopTopic();
void DrawTopicTitle();

}  // namespace tb
