#include "screen/message_lines.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <type_traits>

#include "core/colour_text.h"
#include "platform/machine/machine.h"
#include "screen/key_hook.h"
#include "screen/video.h"

namespace tb {

ColourScheme Colours = DefaultColourScheme;
uint8_t FieldColour = DefaultColourScheme.FieldColour;
uint8_t HintColour = DefaultColourScheme.HintColour;

CountedString<2> NormalSwitch;
CountedString<2> HighlightSwitch;
CountedString<95> SeparatorLine;
CountedString<95> ErrorText;
CountedString<95> MessageText1;
CountedString<95> MessageText2;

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

uint16_t CurrentTopic = 0;
std::array<CountedString<15>, TopicCount> TopicTitles{};
std::array<uint16_t, TopicStackSize> TopicStack{};
uint16_t TopicStackTop = 0;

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

namespace {
void ForgetSteadyDrawing();
}  // namespace

void InitMessageLines() {
    SetColourScheme(DefaultColourScheme, false);
    ErrorText.Assign("");
    MessageText1.Assign("");
    MessageText2.Assign("");
    ForgetSteadyDrawing();
    TopicTitles.fill({});
    CurrentTopic = 0;
    TopicStack.fill(0);
    TopicStackTop = 0;
}

void SetColourScheme(const ColourScheme& scheme, bool drawNow) {
    Colours = scheme;
    HighlightSwitch.Assign(ColourSwitch(scheme.Highlight));
    NormalSwitch.Assign(ColourSwitch(scheme.Normal));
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

// Everything of the video layer and the machine that ShowMessageLines reads
// or leaves behind, apart from the cells it draws.
struct VideoState {
    WindowRect MessageRect;
    WindowRect CurrentRect;
    std::array<CursorLines, 3> Shapes;
    uint16_t Window;
    uint16_t StackTop;
    uint8_t StackNext;  // the stack entry a push would write
    uint8_t Attr;
    uint8_t Shape;
    uint8_t Row;
    uint8_t Col;
    uint8_t X;
    uint8_t Y;
    uint8_t Height;
    uint8_t Width;
    uint8_t MachineRow;
    uint8_t MachineCol;
    uint8_t LinesStart;
    uint8_t LinesEnd;
    uint8_t Retrace;
};
static_assert(std::has_unique_object_representations_v<VideoState>,
              "compared as bytes, so no padding");

// Calls visit(member, value) for each field of VideoState with the live
// value it stands for.
template <typename Visit>
void VisitVideoState(Visit&& visit) {
    const platform::Machine& machine = platform::TheMachine();
    visit(&VideoState::MessageRect, WindowTable[MessageWindow]);
    visit(&VideoState::CurrentRect, WindowTable[CurrentWindow % WindowCount]);
    visit(&VideoState::Shapes, CursorShapes);
    visit(&VideoState::Window, CurrentWindow);
    visit(&VideoState::StackTop, WindowStackTop);
    visit(&VideoState::StackNext, static_cast<uint8_t>(WindowStackTop + 1 < WindowStackSize
                                                           ? WindowStack[WindowStackTop + 1]
                                                           : 0));
    visit(&VideoState::Attr, CurrentAttr);
    visit(&VideoState::Shape, CursorShape);
    visit(&VideoState::Row, CursorRow);
    visit(&VideoState::Col, CursorCol);
    visit(&VideoState::X, WinX);
    visit(&VideoState::Y, WinY);
    visit(&VideoState::Height, WindowHeight);
    visit(&VideoState::Width, WindowWidth);
    visit(&VideoState::MachineRow, machine.CursorRow());
    visit(&VideoState::MachineCol, machine.CursorCol());
    visit(&VideoState::LinesStart, machine.CursorStart());
    visit(&VideoState::LinesEnd, machine.CursorEnd());
    visit(&VideoState::Retrace, static_cast<uint8_t>(RetraceWait ? 1u : 0u));
}

VideoState CaptureVideoState() {
    VideoState state{};
    VisitVideoState([&state](auto member, const auto& value) { state.*member = value; });
    return state;
}

bool SameState(const VideoState& a, const VideoState& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Whether the live state is saved, each field compared as bytes (one
// comparison for a rectangle or the cursor shapes). A state just captured
// and compared whole would be read back in words right after its fields
// were stored one by one, which stalls the processor on every record.
bool LiveStateIs(const VideoState& saved) {
    bool same = true;
    VisitVideoState([&](auto member, const auto& value) {
        static_assert(std::is_same_v<std::remove_cvref_t<decltype(saved.*member)>,
                                     std::remove_cvref_t<decltype(value)>>);
        same = same && std::memcmp(&(saved.*member), &value, sizeof value) == 0;
    });
    return same;
}

// The video memory of a row of the message window (0 its first), when the
// window is a sane rectangle of the screen and the row lies on it.
std::string_view RowCells(const WindowRect& window, int row) {
    const int screenRow = window.Top + row;
    if (window.Left < 1 || window.Right > 80 || window.Left > window.Right || window.Top < 1 ||
        screenRow > 25) {
        return {};
    }
    const auto& video = platform::TheMachine().Video;
    const size_t offset =
        static_cast<size_t>((screenRow - 1) * platform::RowBytes + (window.Left - 1) * 2);
    const size_t length = static_cast<size_t>((window.Right - window.Left + 1) * 2);
    return {reinterpret_cast<const char*>(video.data()) + offset, length};
}

size_t VisibleLength(std::string_view text) {
    size_t cells = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == 0) {
            ++i;
        } else {
            ++cells;
        }
    }
    return cells;
}

// The last drawing, when it started from the state it left (apart from its
// cells): a conversion shows the same line 1 and a line 2 that differs in a
// few digits for every record. A call that starts from that state again,
// with both rows as they were left, the same line 1 and a line 2 that
// differs only in characters, not in colour switches, ends as the whole
// drawing would when those characters' cells are written.
constexpr uint8_t NoCell = 0xFF;
struct SteadyDrawing {
    bool Valid = false;
    VideoState State{};
    CountedString<255> Line1;
    CountedString<255> Line2;
    size_t Row1At = 0;  // the rows' offsets in video memory
    size_t Row2At = 0;
    size_t RowLength = 0;
    std::array<char, 2 * platform::RowBytes> Rows{};  // row 1's cells, then row 2's
    std::array<uint8_t, 255> ColumnOf{};  // of line 2's bytes; NoCell for a colour switch
};
SteadyDrawing Steady;

bool FitsRow(std::string_view text, std::string_view cells) {
    return !cells.empty() && text.size() <= 255 && 2 * VisibleLength(text) <= cells.size();
}

void RememberSteady(const VideoState& entry, std::string_view line1, std::string_view line2) {
    const VideoState exit = CaptureVideoState();
    const std::string_view row1 = RowCells(exit.MessageRect, 0);
    const std::string_view row2 = RowCells(exit.MessageRect, 1);
    Steady.Valid =
        SameState(entry, exit) && !exit.Retrace && FitsRow(line1, row1) && FitsRow(line2, row2);
    if (!Steady.Valid) return;
    Steady.State = exit;
    Steady.Line1.Assign(line1);
    Steady.Line2.Assign(line2);
    const char* video = reinterpret_cast<const char*>(platform::TheMachine().Video.data());
    Steady.Row1At = static_cast<size_t>(row1.data() - video);
    Steady.Row2At = static_cast<size_t>(row2.data() - video);
    Steady.RowLength = row1.size();
    std::memcpy(Steady.Rows.data(), row1.data(), row1.size());
    std::memcpy(Steady.Rows.data() + row1.size(), row2.data(), row2.size());
    uint8_t column = 0;
    for (size_t i = 0; i < line2.size(); ++i) {
        if (line2[i] == 0) {
            Steady.ColumnOf[i] = NoCell;
            if (i + 1 < line2.size()) Steady.ColumnOf[++i] = NoCell;
        } else {
            Steady.ColumnOf[i] = column++;
        }
    }
}

// Where two words that differ first and last differ: the byte of the word
// as stored, 0 the lowest address.
size_t FirstDifferingByte(uint64_t a, uint64_t b) {
    const uint64_t diff = a ^ b;
    const int bit = std::endian::native == std::endian::little ? std::countr_zero(diff)
                                                               : std::countl_zero(diff);
    return static_cast<size_t>(bit) / 8;
}

size_t LastDifferingByte(uint64_t a, uint64_t b) {
    const uint64_t diff = a ^ b;
    const int bit = std::endian::native == std::endian::little ? std::countl_zero(diff)
                                                               : std::countr_zero(diff);
    return 7 - static_cast<size_t>(bit) / 8;
}

uint64_t WordAt(const char* at) {
    uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// The first index below size where a and b differ, eight bytes at a time;
// size when they are the same.
size_t FirstDifference(const char* a, const char* b, size_t size) {
    size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        const uint64_t x = WordAt(a + at);
        const uint64_t y = WordAt(b + at);
        if (x != y) return at + FirstDifferingByte(x, y);
    }
    for (; at < size; ++at) {
        if (a[at] != b[at]) return at;
    }
    return size;
}

// The last index where a and b differ, given that they differ at first.
size_t LastDifference(const char* a, const char* b, size_t first, size_t size) {
    size_t end = size;
    for (; end >= first + 8; end -= 8) {
        const uint64_t x = WordAt(a + end - 8);
        const uint64_t y = WordAt(b + end - 8);
        if (x != y) return end - 8 + LastDifferingByte(x, y);
    }
    // Fewer than eight bytes from first are left, and those from end on are
    // the same: the word at first, when the text holds it, has the answer.
    if (first + 8 <= size) return first + LastDifferingByte(WordAt(a + first), WordAt(b + first));
    while (a[end - 1] == b[end - 1]) --end;
    return end - 1;
}

// Draws the steady drawing again with line 2's changed characters; false,
// having changed nothing, when it cannot.
bool RedrawSteady(std::string_view line1, std::string_view line2) {
    if (!Steady.Valid || line2.size() != Steady.Line2.Size() ||
        line1.size() != Steady.Line1.Size() || !LiveStateIs(Steady.State) ||
        std::memcmp(line1.data(), Steady.Line1.Chars.data(), line1.size()) != 0) {
        return false;
    }
    platform::Machine& machine = platform::TheMachine();
    uint8_t* video = machine.Video.data();
    const size_t length = Steady.RowLength;
    char* remembered2 = Steady.Rows.data() + length;
    // The rows of a window as wide as the screen follow each other.
    const bool sameRows =
        Steady.Row2At == Steady.Row1At + length
            ? std::memcmp(video + Steady.Row1At, Steady.Rows.data(), 2 * length) == 0
            : std::memcmp(video + Steady.Row1At, Steady.Rows.data(), length) == 0 &&
                  std::memcmp(video + Steady.Row2At, remembered2, length) == 0;
    if (!sameRows) return false;
    // Only the span from the first to the last byte that differs is looked
    // into: for a record count, a digit or two.
    const char* before = Steady.Line2.Chars.data();
    const size_t first = FirstDifference(line2.data(), before, line2.size());
    if (first == line2.size()) {
        machine.NoteVideoWrite();
        return true;
    }
    const size_t last = LastDifference(line2.data(), before, first, line2.size());
    for (size_t i = first; i <= last; ++i) {
        if (line2[i] != before[i] && (Steady.ColumnOf[i] == NoCell || line2[i] == 0)) {
            return false;
        }
    }
    uint8_t* cells = video + Steady.Row2At;
    for (size_t i = first; i <= last; ++i) {
        if (line2[i] == before[i]) continue;
        const size_t cell = 2 * size_t{Steady.ColumnOf[i]};
        cells[cell] = static_cast<uint8_t>(line2[i]);
        remembered2[cell] = line2[i];
        Steady.Line2.Chars[i] = line2[i];
    }
    machine.NoteVideoWrite();
    return true;
}

void ForgetSteadyDrawing() {
    Steady.Valid = false;
}

}  // namespace

void ShowMessageLines(std::string_view line1, std::string_view line2) {
    if (RedrawSteady(line1, line2)) return;
    const VideoState entry = CaptureVideoState();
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
    for (size_t i = 0; text.size() < 20; ++i) text += filler[i];
    PushWindow(WholeScreenWindow);
    GotoWin(2, 23);
    WriteColourText(text);
    PopWindow();
    GotoWin(x, y);
}

void PushTopic(uint16_t topic) {
    if (TopicStackTop < TopicStackSize - 1) {
        ++TopicStackTop;
        TopicStack[TopicStackTop] = CurrentTopic;
        CurrentTopic = topic;
    }
    DrawTopicTitle();
}

void PopTopic() {
    CurrentTopic = TopicStack[TopicStackTop];
    if (TopicStackTop > 0) --TopicStackTop;
    DrawTopicTitle();
}

}  // namespace tb
