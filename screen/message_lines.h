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
    bool operator==(const ColourScheme&) const = default;
};

constexpr ColourScheme DefaultColourScheme{7, 15, 7, 143, 7, 7, 112, 112};

constexpr int TopicCount = 48;
constexpr int TopicStackSize = 32;

// The unit's state, assigned whole by InitMessageLines. The switches and
// message texts are changed only by this unit's procedures, each change led
// by platform::Machine::NoteScreenChange.
struct MessageLinesState {
    uint16_t CurrentTopic = 0;
    std::array<uint16_t, TopicStackSize> TopicStack{};
    uint16_t TopicStackTop = 0;
    std::array<CountedString<15>, TopicCount> TopicTitles{};

    ColourScheme Colours = DefaultColourScheme;
    uint8_t FieldColour = DefaultColourScheme.FieldColour;
    uint8_t HintColour = DefaultColourScheme.HintColour;
    CountedString<2> NormalSwitch;
    CountedString<2> HighlightSwitch;
    CountedString<95> MessageText1;
    CountedString<95> MessageText2;
    CountedString<95> SeparatorLine;
    CountedString<95> ErrorText;

    CountedString<20> EscToExitText;
    CountedString<20> DosExitText;
    CountedString<30> PressAnyKeyText;
    CountedString<20> PleaseWaitText;
    CountedString<25> AreYouSureText;
    CountedString<40> AbortPrintText;
    CountedString<8> CapsIndicator;
    CountedString<8> NumIndicator;
    CountedString<8> ScrollIndicator;
    CountedString<8> IndicatorBlank;

    bool ShowsTexts = false;  // the last drawing was ShowMessageTexts
    bool operator==(const MessageLinesState&) const = default;
};
inline MessageLinesState MessageLines;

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
