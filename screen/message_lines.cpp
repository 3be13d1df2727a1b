/*
 * Holds the colours, prompt texts, message texts and topic stack in one State struct, and draws
 * them on rows 23 to 25. A scheme change rebuilds the prompts, because their colours are stored
 * inside them as switches: a zero byte followed by an attribute. Message drawing first tries to
 * reuse the last drawing and otherwise draws both lines in full and remembers the result. A
 * drawing may also be put off, so code that changes the message texts or switches calls
 * NoteScreenChange before it touches them.
 */
#include "screen/message_lines.h"

#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/colour_text.h"
#include "core/unit_state.h"
#include "platform/machine/machine.h"
#include "screen/key_hook.h"
#include "screen/steady_message_lines.h"
#include "screen/video.h"

namespace tb {

namespace {

// The unit's state. The switches and message texts are changed only in
// this file, each change led by platform::Machine::NoteScreenChange.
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
    // Eight bytes just hold a switch (2) and six double lines, enough to cover "Scroll", the
    // longest indicator.
    CountedString<8> IndicatorBlank;

    bool ShowsTexts = false;  // the last drawing was ShowMessageTexts
};
MessageLinesState State;
// The variable exists for its initializer, which registers State during static initialization.
[[maybe_unused]] const bool Registered = RegisterUnitState("message_lines", State);

}  // namespace

// These references stay valid after InitMessageLines, which assigns State in place and does not
// replace the object.
ColourScheme& Colours = State.Colours;
uint8_t& FieldColour = State.FieldColour;
uint8_t& HintColour = State.HintColour;

const CountedString<2>& NormalSwitch = State.NormalSwitch;
const CountedString<2>& HighlightSwitch = State.HighlightSwitch;
const CountedString<95>& MessageText1 = State.MessageText1;
const CountedString<95>& MessageText2 = State.MessageText2;
CountedString<95>& SeparatorLine = State.SeparatorLine;
CountedString<95>& ErrorText = State.ErrorText;

CountedString<20>& EscToExitText = State.EscToExitText;
CountedString<20>& DosExitText = State.DosExitText;
CountedString<30>& PressAnyKeyText = State.PressAnyKeyText;
CountedString<20>& PleaseWaitText = State.PleaseWaitText;
CountedString<25>& AreYouSureText = State.AreYouSureText;
CountedString<40>& AbortPrintText = State.AbortPrintText;
CountedString<8>& CapsIndicator = State.CapsIndicator;
CountedString<8>& NumIndicator = State.NumIndicator;
CountedString<8>& ScrollIndicator = State.ScrollIndicator;
CountedString<8>& IndicatorBlank = State.IndicatorBlank;

uint16_t& CurrentTopic = State.CurrentTopic;
std::array<CountedString<15>, TopicCount>& TopicTitles = State.TopicTitles;
std::array<uint16_t, TopicStackSize>& TopicStack = State.TopicStack;
uint16_t& TopicStackTop = State.TopicStackTop;

namespace {

constexpr char DoubleLine = '\xCD';

struct Run {
    uint8_t Attr;
    std::string_view Text;
};

// A text made of runs, each led by its colour switch.
template <size_t N>
void Compose(CountedString<N>& text, std::initializer_list<Run> runs) {
    std::string bytes;
    for (const Run& run : runs) {
        // Both appends go by length, so the zero byte that opens a switch is kept and does not end
        // the text.
        bytes += ColourSwitch(run.Attr);
        bytes += run.Text;
    }
    text.Assign(bytes);
}

}  // namespace

void InitMessageLines() {
    platform::TheMachine().NoteScreenChange();
    State = {};
    SetColourScheme(DefaultColourScheme, false);
    ForgetSteadyDrawing();
}

void SetMessageText1(std::string_view text) {
    // Must come before the assignment: a drawing put off earlier reads the message texts when it
    // is made, and would otherwise show the new text too early.
    platform::TheMachine().NoteScreenChange();
    State.MessageText1.Assign(text);
}

void SetMessageText2(std::string_view text) {
    platform::TheMachine().NoteScreenChange();
    State.MessageText2.Assign(text);
}

void SetColourScheme(const ColourScheme& scheme, bool drawNow) {
    platform::TheMachine().NoteScreenChange();
    Colours = scheme;
    State.HighlightSwitch.Assign(ColourSwitch(scheme.Highlight));
    State.NormalSwitch.Assign(ColourSwitch(scheme.Normal));
    FieldColour = scheme.FieldColour;
    HintColour = scheme.HintColour;

    Compose(EscToExitText, {{scheme.Highlight, "Esc"}, {scheme.Normal, " to exit"}});
    Compose(DosExitText, {{scheme.Normal, "Return to "}, {scheme.Highlight, "DOS"}});
    Compose(PressAnyKeyText, {{scheme.Normal, "Press Any Key to Continue"}});
    Compose(PleaseWaitText, {{scheme.Normal, "* Please Wait *"}});
    Compose(AreYouSureText, {{scheme.Normal, "Are you sure? "}, {scheme.Highlight, "y/n "}});
    Compose(AbortPrintText, {{scheme.Normal, "Press "},
                             {scheme.Normal, "ESC"},
                             {scheme.Highlight, " to abort print "}});

    // The whole storage is double lines, so that shorter copies taken from
    // it (the clock eraser, the topic filler) are double lines too.
    SeparatorLine.Chars.fill(DoubleLine);
    // Two switch bytes plus 80 double lines, one for each column.
    SeparatorLine.Length = 82;
    SeparatorLine.Chars[0] = 0;
    SeparatorLine.Chars[1] = static_cast<char>(scheme.LineColour);
    Compose(IndicatorBlank, {{scheme.LineColour, std::string(6, DoubleLine)}});

    Compose(CapsIndicator, {{scheme.CapsColour, "Caps"}});
    Compose(NumIndicator, {{scheme.NumColour, "Num"}});
    Compose(ScrollIndicator, {{scheme.ScrollColour, "Scroll"}});

    if (drawNow) {
        PushWindow(WholeScreenWindow);
        GotoWin(1, 23);
        WriteColourText(SeparatorLine.View());
        PopWindow();
    }
}

namespace {

// Draws MessageText1 over MessageText2 when someone next looks at the screen.
void DrawPutOffTexts() {
    ShowMessageTexts();
}

}  // namespace

void ShowMessageLines(std::string_view line1, std::string_view line2) {
    // Cleared for arbitrary lines; ShowMessageTexts sets it again after this call returns.
    State.ShowsTexts = false;
    if (RedrawSteady(line1, line2)) return;
    // Taken before the window and cursor shape change, so RememberSteady gets the state the
    // drawing started from, not one from the middle of it.
    const VideoSnapshot entry = TakeVideoSnapshot();
    PushWindow(MessageWindow);
    uint8_t shape = CursorShape;
    SetCursorShape(HiddenCursor);
    GotoWin(1, 1);
    WriteColourText(line1);
    ClearToEol();
    GotoWin(1, 2);
    WriteColourText(line2);
    ClearToEol();
    SetCursorShape(shape);
    PopWindow();
    RememberSteady(entry, line1, line2);
}

void ShowMessageTexts() {
    ShowMessageLines(MessageText1.View(), MessageText2.View());
    // Stays false if the drawing could not be remembered as steady, so that nobody edits the text
    // in place on the strength of it.
    State.ShowsTexts = SteadyDrawingValid();
}

bool MessageTextsShownSteadily() {
    return State.ShowsTexts && platform::TheMachine().ScreenSteady();
}

char* ShownMessageText2Chars() {
    // Gives access to the characters but not the length, so an in-place change keeps the text as
    // long as it was.
    return State.MessageText2.Chars.data();
}

void PutOffMessageTexts() {
    platform::Machine& machine = platform::TheMachine();
    // The callback takes no text; it reads State when it runs, and so draws the characters as they
    // are by then.
    machine.PutOffDrawing(DrawPutOffTexts);
    machine.NoteVideoWrite();
}

void ShowErrorAndWait() {
    ShowMessageLines(ErrorText.View(), PressAnyKeyText.View());
    CallKeyHook();
}

void DrawTopicTitle() {
    ReadCursor();
    uint8_t x = WinX;
    uint8_t y = WinY;
    std::string text = ColourSwitch(HintColour);
    text += TopicTitles[CurrentTopic].View();
    std::string_view filler = SeparatorLine.View();
    // The filler starts with the separator's own switch, so 20 bytes always make 16 columns: two
    // switches take 4. A 15-letter title gets one double line after it, an empty title gets 16.
    for (size_t i = 0; text.size() < 20; ++i) text += filler[i];
    PushWindow(WholeScreenWindow);
    GotoWin(2, 23);
    WriteColourText(text);
    PopWindow();
    // Done after PopWindow because x and y were read in the caller's window.
    GotoWin(x, y);
}

void PushTopic(uint16_t topic) {
    // The top is raised before storing, so slot 0 is not written here. With the stack full at 31
    // the topic stays as it is. A topic must be below TopicCount, since it indexes TopicTitles
    // unchecked.
    if (TopicStackTop < TopicStackSize - 1) {
        ++TopicStackTop;
        TopicStack[TopicStackTop] = CurrentTopic;
        CurrentTopic = topic;
    }
    DrawTopicTitle();
}

void PopTopic() {
    // After pushes of 3 and 4 the pops give 3, then 0. One more reads slot 0, still 0 from
    // start-up, and the top stays at 0.
    CurrentTopic = TopicStack[TopicStackTop];
    if (TopicStackTop > 0) --TopicStackTop;
    DrawTopicTitle();
}

}  // namespace tb
