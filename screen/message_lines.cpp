#include "screen/message_lines.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/colour_text.h"
#include "platform/machine.h"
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

// Message line 1 as last drawn. A conversion shows the same line 1 with the
// progress of every record; drawing it again over itself changes nothing,
// so it is skipped while the text, the colour it starts in, the window and
// the cells of the row are all as they were.
struct DrawnLine {
    bool Valid = false;
    CountedString<255> Text;
    uint8_t EntryAttr = 0;
    WindowRect Window{};
    std::array<uint8_t, platform::RowBytes> Cells{};
};
DrawnLine LastLine1;

// Message line 2 as last drawn, with the column each byte of its text went
// to. The progress of a conversion changes only a few digits of it from one
// record to the next: a line that differs from it only in characters, not
// in its colour switches, is drawn by writing the cells of those characters,
// while the cells of the row are as it left them.
constexpr uint8_t NoCell = 0xFF;
struct DrawnLine2 {
    bool Valid = false;
    CountedString<255> Text;
    WindowRect Window{};
    std::array<uint8_t, platform::RowBytes> Cells{};
    std::array<uint8_t, 255> ColumnOf{};  // NoCell for the bytes of a colour switch
    uint8_t Columns = 0;
};
DrawnLine2 LastLine2;

}  // namespace

void InitMessageLines() {
    SetColourScheme(DefaultColourScheme, false);
    ErrorText.Assign("");
    MessageText1.Assign("");
    MessageText2.Assign("");
    LastLine1 = {};
    LastLine2 = {};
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

// The video memory of a row of the window (0 its first), when the window is
// a sane rectangle of the screen and the row lies on it.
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

// Whether the cells of a row are those remembered. This runs twice for
// every record converted: a whole row is compared eight bytes at a time,
// in line.
bool SameCells(std::string_view cells, const std::array<uint8_t, platform::RowBytes>& remembered) {
    constexpr size_t WholeRow = platform::RowBytes;
    if (cells.size() != WholeRow) {
        return std::memcmp(cells.data(), remembered.data(), cells.size()) == 0;
    }
    uint64_t differ = 0;
    for (size_t at = 0; at < WholeRow; at += 8) {
        uint64_t now = 0;
        uint64_t then = 0;
        std::memcpy(&now, cells.data() + at, 8);
        std::memcpy(&then, remembered.data() + at, 8);
        differ |= now ^ then;
    }
    return differ == 0;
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

bool Line1AsDrawn(std::string_view line1, uint8_t entryAttr) {
    const WindowRect& window = WindowTable[CurrentWindow];
    if (!LastLine1.Valid || LastLine1.EntryAttr != entryAttr || line1 != LastLine1.Text.View() ||
        std::memcmp(&window, &LastLine1.Window, sizeof window) != 0) {
        return false;
    }
    const std::string_view cells = RowCells(window, 0);
    return !cells.empty() && SameCells(cells, LastLine1.Cells);
}

void RememberLine1(std::string_view line1, uint8_t entryAttr) {
    const WindowRect& window = WindowTable[CurrentWindow];
    const std::string_view cells = RowCells(window, 0);
    // Only a text that stays within its row can be judged by that row.
    LastLine1.Valid = !cells.empty() && line1.size() <= 255 &&
                      VisibleLength(line1) <= static_cast<size_t>(window.Right - window.Left + 1);
    if (!LastLine1.Valid) return;
    LastLine1.Text.Assign(line1);
    LastLine1.EntryAttr = entryAttr;
    LastLine1.Window = window;
    std::memcpy(LastLine1.Cells.data(), cells.data(), cells.size());
}

void RememberLine2(std::string_view line2) {
    const WindowRect& window = WindowTable[CurrentWindow];
    const std::string_view cells = RowCells(window, 1);
    LastLine2.Valid = !cells.empty() && line2.size() <= 255 &&
                      VisibleLength(line2) <= static_cast<size_t>(window.Right - window.Left + 1);
    if (!LastLine2.Valid) return;
    LastLine2.Text.Assign(line2);
    LastLine2.Window = window;
    std::memcpy(LastLine2.Cells.data(), cells.data(), cells.size());
    uint8_t column = 0;
    for (size_t i = 0; i < line2.size(); ++i) {
        if (line2[i] == 0) {
            LastLine2.ColumnOf[i] = NoCell;
            if (i + 1 < line2.size()) LastLine2.ColumnOf[++i] = NoCell;
        } else {
            LastLine2.ColumnOf[i] = column++;
        }
    }
    LastLine2.Columns = column;
}

// Draws line 2 over the last one by its changed characters, with the cursor
// and colour left as the whole text leaves them; false when it cannot.
bool PatchLine2(std::string_view line2) {
    const WindowRect& window = WindowTable[CurrentWindow];
    DrawnLine2& last = LastLine2;
    if (!last.Valid || RetraceWait || line2.size() != last.Text.Size() ||
        std::memcmp(&window, &last.Window, sizeof window) != 0) {
        return false;
    }
    const std::string_view cells = RowCells(window, 1);
    if (cells.empty() || !SameCells(cells, last.Cells)) {
        return false;
    }
    std::array<uint8_t, 255> changed;
    size_t count = 0;
    auto take = [&](size_t i) {
        if (last.ColumnOf[i] == NoCell || line2[i] == 0) return false;
        changed[count++] = static_cast<uint8_t>(i);
        return true;
    };
    // Eight bytes at a time; only a word that differs is looked into.
    size_t at = 0;
    for (; at + 8 <= line2.size(); at += 8) {
        uint64_t now = 0;
        uint64_t before = 0;
        std::memcpy(&now, line2.data() + at, 8);
        std::memcpy(&before, last.Text.Chars.data() + at, 8);
        for (uint64_t diff = now ^ before; diff != 0;) {
            const int byte = std::countr_zero(diff) / 8;
            if (!take(at + static_cast<size_t>(byte))) return false;
            diff &= ~(uint64_t{0xFF} << (8 * byte));
        }
    }
    for (; at < line2.size(); ++at) {
        if (line2[at] != last.Text.Chars[at] && !take(at)) return false;
    }
    platform::Machine& machine = platform::TheMachine();
    uint8_t* row =
        machine.Video.data() + (cells.data() - reinterpret_cast<const char*>(machine.Video.data()));
    for (size_t k = 0; k < count; ++k) {
        const uint8_t i = changed[k];
        const size_t cell = 2 * size_t{last.ColumnOf[i]};
        row[cell] = static_cast<uint8_t>(line2[i]);
        last.Cells[cell] = static_cast<uint8_t>(line2[i]);
        last.Text.Chars[i] = line2[i];
    }
    CursorCol = static_cast<uint8_t>(CursorCol + last.Columns);
    WinX = static_cast<uint8_t>(WinX + last.Columns);
    machine.SetCursorPosition(CursorRow, CursorCol);
    CurrentAttr = 7;
    machine.NoteVideoWrite();
    return true;
}

}  // namespace

void ShowMessageLines(std::string_view line1, std::string_view line2) {
    PushWindow(MessageWindow);
    uint8_t shape = CursorShape;
    SetCursorShape(HiddenCursor);
    GotoWin(1, 1);
    const uint8_t entryAttr = CurrentAttr;
    if (Line1AsDrawn(line1, entryAttr)) {
        CurrentAttr = 7;  // as the text would have left it
    } else {
        WriteColourText(line1);
        ClearToEol();
        RememberLine1(line1, entryAttr);
    }
    GotoWin(1, 2);
    if (!PatchLine2(line2)) {
        WriteColourText(line2);
        ClearToEol();
        RememberLine2(line2);
    }
    SetCursorShape(shape);
    PopWindow();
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
