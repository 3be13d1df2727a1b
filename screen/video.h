// The video layer: colour text written straight into text video memory, the
// hardware cursor, the speaker, and 32 numbered window rectangles with a
// stack of window selections.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tb {

struct WindowRect {
    uint8_t Left;
    uint8_t Top;
    uint8_t Right;
    uint8_t Bottom;
    bool operator==(const WindowRect&) const = default;
};

struct CursorLines {
    uint8_t Start;
    uint8_t End;
    bool operator==(const CursorLines&) const = default;
};

constexpr int WindowCount = 32;
constexpr int WindowStackSize = 16;

// Window numbers with a fixed use.
constexpr uint16_t WholeScreenWindow = 0;
constexpr uint16_t MessageWindow = 1;
constexpr uint16_t WorkAreaWindow = 6;
constexpr uint16_t HeadedWorkAreaWindow = 7;

// Cursor shape indices.
constexpr uint8_t HiddenCursor = 0;
constexpr uint8_t NormalCursor = 1;
constexpr uint8_t LargeCursor = 2;

// The unit's state, assigned whole by InitVideo: what the message lines
// draw from, read freely and changed only by the procedures of this unit, which first settle a
// drawing put off and note the change (platform::Machine::NoteScreenChange).
struct VideoLayerState {
    uint16_t VideoSegment = 0xB800;
    uint16_t CrtStatusPort = 0x3DA;
    uint16_t CurrentWindow = 0;
    uint16_t WindowStackTop = 0;
    uint8_t AdapterKind = 2;  // 0 monochrome, 1 CGA, 2 EGA or better
    uint8_t VideoPage = 0;
    bool RetraceWait = false;
    uint8_t CurrentAttr = 7;
    std::array<CursorLines, 3> CursorShapes{};
    uint8_t CursorShape = NormalCursor;
    std::array<WindowRect, WindowCount> WindowTable{};
    std::array<uint8_t, WindowStackSize> WindowStack{};
    uint8_t WindowHeight = 25;
    uint8_t WindowWidth = 80;
    uint8_t CursorCol = 0;
    uint8_t CursorRow = 0;
    uint8_t WinX = 1;
    uint8_t WinY = 1;
    bool operator==(const VideoLayerState&) const = default;
};

inline VideoLayerState VideoLayer;

// The video layer's state whole and the machine's cursor, to tell whether
// a drawing left them as it found them.
struct VideoSnapshot {
    VideoLayerState Layer;
    uint8_t CursorRow;  // the machine's cursor position and lines
    uint8_t CursorCol;
    uint8_t CursorStart;
    uint8_t CursorEnd;
    bool operator==(const VideoSnapshot&) const = default;
};
VideoSnapshot TakeVideoSnapshot();

void InitVideo();
void SetRetraceWait(bool on);
// The attribute of the next text written.
void SetCurrentAttr(uint8_t attr);
void SetWindowRect(uint16_t window, const WindowRect& rect);
void Beep(uint16_t frequency, uint16_t duration);
void SetCursorShape(uint8_t shape);
void GotoWin(uint8_t x, uint8_t y);
void ReadCursor();
void ClearToEol();
void ScrollWindowUp();
void ClearWindow();
void MeasureWindow(uint16_t window);
void PushWindow(uint16_t window);
void PopWindow();
// Writes the bytes of a colour text (the bytes after its length byte; at
// most 255 are used) at the output position.
void WriteColourText(std::string_view text);

// One cell (character and attribute) or one attribute byte of video memory
// at a byte offset, waiting for a retrace first when RetraceWait is on.
uint16_t ReadCell(uint16_t offset);
void WriteCell(uint16_t offset, uint8_t character, uint8_t attr);
uint8_t ReadAttr(uint16_t offset);
void WriteAttr(uint16_t offset, uint8_t attr);

}  // namespace tb
