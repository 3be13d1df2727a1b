/*
 * Keeps the texts of the message lines and the topic title, and draws them through the video
 * layer. SetColourScheme builds the standard texts with their colour switches inside, and the
 * drawing functions write those bytes as they are. ShowMessageLines first lets RedrawSteady handle
 * the lines and draws them itself only when that declines. Topics sit on a small stack, and each
 * push or pop redraws the title.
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

[[maybe_unused]] const bool Registered = RegisterUnitState("message_lines", MessageLines);

}  // namespace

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
        bytes += ColourSwitch(run.Attr);
        bytes += run.Text;
    }
    text.Assign(bytes);
}

}  // namespace

// The reset empties the composed texts, so SetColourScheme has to come after it to build them
// again; nothing is drawn here.
void InitMessageLines() {
    platform::TheMachine().NoteScreenChange();
    MessageLines = {};
    SetColourScheme(DefaultColourScheme, false);
    ForgetSteadyDrawing();
}

void SetMessageText1(std::string_view text) {
    platform::TheMachine().NoteScreenChange();
    MessageLines.MessageText1.Assign(text);
}

void SetMessageText2(std::string_view text) {
    platform::TheMachine().NoteScreenChange();
    MessageLines.MessageText2.Assign(text);
}

// The colours are bytes inside the composed texts, so a new scheme must rebuild each of them;
// changing Colours alone would leave the old ones on screen.
void SetColourScheme(const ColourScheme& scheme, bool drawNow) {
    platform::TheMachine().NoteScreenChange();
    MessageLines.Colours = scheme;
    MessageLines.HighlightSwitch.Assign(ColourSwitch(scheme.Highlight));
    MessageLines.NormalSwitch.Assign(ColourSwitch(scheme.Normal));
    MessageLines.FieldColour = scheme.FieldColour;
    MessageLines.HintColour = scheme.HintColour;

    Compose(MessageLines.EscToExitText, {{scheme.Highlight, "Esc"}, {scheme.Normal, " to exit"}});
    Compose(MessageLines.DosExitText, {{scheme.Normal, "Return to "}, {scheme.Highlight, "DOS"}});
    Compose(MessageLines.PressAnyKeyText, {{scheme.Normal, "Press Any Key to Continue"}});
    Compose(MessageLines.PleaseWaitText, {{scheme.Normal, "* Please Wait *"}});
    Compose(MessageLines.AreYouSureText,
            {{scheme.Normal, "Are you sure? "}, {scheme.Highlight, "y/n "}});
    Compose(MessageLines.AbortPrintText, {{scheme.Normal, "Press "},
                                          {scheme.Normal, "ESC"},
                                          {scheme.Highlight, " to abort print "}});

    // The whole storage is double lines, so that shorter copies taken from
    // it (the clock eraser, the topic filler) are double lines too.
    MessageLines.SeparatorLine.Chars.fill(DoubleLine);
    // 82 bytes are the two of the colour switch, set below, and 80 double lines, one full row.
    MessageLines.SeparatorLine.Length = 82;
    MessageLines.SeparatorLine.Chars[0] = 0;
    MessageLines.SeparatorLine.Chars[1] = static_cast<char>(scheme.LineColour);
    // Six lines match "Scroll", the longest indicator; DrawIndicator shortens the blank for the
    // others.
    Compose(MessageLines.IndicatorBlank, {{scheme.LineColour, std::string(6, DoubleLine)}});

    Compose(MessageLines.CapsIndicator, {{scheme.CapsColour, "Caps"}});
    Compose(MessageLines.NumIndicator, {{scheme.NumColour, "Num"}});
    Compose(MessageLines.ScrollIndicator, {{scheme.ScrollColour, "Scroll"}});

    if (drawNow) {
        PushWindow(WholeScreenWindow);
        GotoWin(1, 23);
        WriteColourText(MessageLines.SeparatorLine.View());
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
    // Cleared first because any two lines may come through here; ShowMessageTexts sets it again
    // afterwards.
    MessageLines.ShowsTexts = false;
    if (RedrawSteady(line1, line2)) return;
    // Taken before the window and cursor change, so that RememberSteady pairs the lines with the
    // state the caller had.
    const VideoSnapshot entry = TakeVideoSnapshot();
    PushWindow(MessageWindow);
    uint8_t shape = VideoLayer.CursorShape;
    SetCursorShape(HiddenCursor);
    GotoWin(1, 1);
    WriteColourText(line1);
    // Without this the tail of a longer earlier line would stay visible.
    ClearToEol();
    GotoWin(1, 2);
    WriteColourText(line2);
    ClearToEol();
    SetCursorShape(shape);
    PopWindow();
    RememberSteady(entry, line1, line2);
}

void ShowMessageTexts() {
    ShowMessageLines(MessageLines.MessageText1.View(), MessageLines.MessageText2.View());
    // Must follow the drawing, which clears the flag.
    MessageLines.ShowsTexts = SteadyDrawingValid();
}

bool MessageTextsShownSteadily() {
    return MessageLines.ShowsTexts && platform::TheMachine().ScreenSteady();
}

// Points into the stored text itself: a write through it changes the characters but neither the
// length nor goes through NoteScreenChange.
char* ShownMessageText2Chars() {
    return MessageLines.MessageText2.Chars.data();
}

// The texts are read when the drawing finally runs, so it shows what they hold then, not what they
// held at this call.
void PutOffMessageTexts() {
    platform::Machine& machine = platform::TheMachine();
    machine.PutOffDrawing(DrawPutOffTexts);
    machine.NoteVideoWrite();
}

// Returns when the hooked procedure does, or at once when the hook is empty.
void ShowErrorAndWait() {
    ShowMessageLines(MessageLines.ErrorText.View(), MessageLines.PressAnyKeyText.View());
    CallKeyHook();
}

void DrawTopicTitle() {
    ReadCursor();
    uint8_t x = VideoLayer.WinX;
    uint8_t y = VideoLayer.WinY;
    std::string text = ColourSwitch(MessageLines.HintColour);
    text += MessageLines.TopicTitles[MessageLines.CurrentTopic].View();
    std::string_view filler = MessageLines.SeparatorLine.View();
    // The 20 bytes include the colour switch, and the filler begins with its own, so the padding
    // takes the line colour. A plain title of 5 characters makes 7 bytes; the 13 added are a
    // switch and 11 lines, 18 cells in all. A title of 18 or more gets no filler and is not cut.
    for (size_t i = 0; text.size() < 20; ++i) text += filler[i];
    PushWindow(WholeScreenWindow);
    GotoWin(2, 23);
    WriteColourText(text);
    PopWindow();
    GotoWin(x, y);
}

// Saves the current topic in the next slot. On a full stack the push is ignored and the current
// topic's title is drawn again.
void PushTopic(uint16_t topic) {
    if (MessageLines.TopicStackTop < TopicStackSize - 1) {
        ++MessageLines.TopicStackTop;
        MessageLines.TopicStack[MessageLines.TopicStackTop] = MessageLines.CurrentTopic;
        MessageLines.CurrentTopic = topic;
    }
    DrawTopicTitle();
}

// The top stays at 0 once there, so further pops take slot 0 again and never index below it.
void PopTopic() {
    MessageLines.CurrentTopic = MessageLines.TopicStack[MessageLines.TopicStackTop];
    if (MessageLines.TopicStackTop > 0) --MessageLines.TopicStackTop;
    DrawTopicTitle();
}

}  // namespace tb
