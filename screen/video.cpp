#include "screen/video.h"

#include <cstring>

#include "platform/machine/machine.h"

namespace tb {

uint8_t AdapterKind = 2;
uint16_t VideoSegment = 0xB800;
uint16_t CrtStatusPort = 0x3DA;
bool RetraceWait = false;
uint8_t CurrentAttr = 7;
uint8_t VideoPage = 0;
std::array<CursorLines, 3> CursorShapes{};
uint8_t CursorShape = NormalCursor;

std::array<WindowRect, WindowCount> WindowTable{};
uint16_t CurrentWindow = 0;
std::array<uint8_t, WindowStackSize> WindowStack{};
uint16_t WindowStackTop = 0;
uint8_t WindowHeight = 25;
uint8_t WindowWidth = 80;

uint8_t CursorCol = 0;
uint8_t CursorRow = 0;
uint8_t WinX = 1;
uint8_t WinY = 1;

namespace {

constexpr uint16_t VideoBytes = platform::VideoBytes;

// Lets a retrace in progress finish, then waits for the next one to begin,
// so that a CGA shows no snow.
void WaitForRetrace() {
    platform::Machine& machine = platform::TheMachine();
    while ((machine.CrtStatus() & 1) != 0) {
    }
    while ((machine.CrtStatus() & 1) == 0) {
    }
}

const WindowRect& Current() {
    return WindowTable[CurrentWindow];
}

uint8_t Byte(int value) {
    return static_cast<uint8_t>(value);
}

}  // namespace

void InitVideo() {
    WindowTable.fill(WindowRect{1, 1, 80, 25});
    WindowTable[MessageWindow] = {1, 24, 80, 25};
    WindowTable[WorkAreaWindow] = {1, 1, 80, 22};
    WindowTable[HeadedWorkAreaWindow] = {1, 3, 80, 22};
    WindowStack.fill(0);
    WindowStackTop = 0;
    CurrentAttr = 7;
    VideoPage = 0;
    CurrentWindow = 0;
    RetraceWait = false;
    CursorCol = 0;
    CursorRow = 0;
    WinX = 1;
    WinY = 1;

    platform::Machine& machine = platform::TheMachine();
    if ((machine.EquipmentWord() & 0x30) == 0x30) {
        AdapterKind = 0;
    } else if (!machine.EgaPresent()) {
        AdapterKind = 1;
        RetraceWait = true;
    } else {
        AdapterKind = 2;
    }
    CursorShapes[HiddenCursor] = {32, 0};
    if (AdapterKind == 0) {
        CursorShapes[NormalCursor] = {12, 13};
        CursorShapes[LargeCursor] = {7, 13};
        CrtStatusPort = 0x3BA;
        VideoSegment = 0xB000;
    } else {
        CursorShapes[NormalCursor] = {6, 7};
        CursorShapes[LargeCursor] = {4, 7};
        CrtStatusPort = 0x3DA;
        VideoSegment = 0xB800;
    }
    MeasureWindow(CurrentWindow);
    SetCursorShape(NormalCursor);
}

void Beep(uint16_t frequency, uint16_t duration) {
    platform::TheMachine().Tone(frequency, duration);
}

void SetCursorShape(uint8_t shape) {
    CursorShape = shape;
    platform::TheMachine().SetCursorLines(CursorShapes[shape].Start, CursorShapes[shape].End);
}

void GotoWin(uint8_t x, uint8_t y) {
    const WindowRect& rect = Current();
    CursorCol = Byte(rect.Left + x - 2);
    CursorRow = Byte(rect.Top + y - 2);
    platform::TheMachine().SetCursorPosition(CursorRow, CursorCol);
    WinX = x;
    WinY = y;
}

void ReadCursor() {
    platform::Machine& machine = platform::TheMachine();
    CursorRow = machine.CursorRow();
    CursorCol = machine.CursorCol();
    const WindowRect& rect = Current();
    WinX = Byte(CursorCol - rect.Left + 2);
    WinY = Byte(CursorRow - rect.Top + 2);
}

void ClearToEol() {
    int count = Current().Right - CursorCol;
    if (count >= 1 && count <= 80) {
        platform::TheMachine().WriteBlanks(static_cast<uint16_t>(count), CurrentAttr);
    }
}

void ScrollWindowUp() {
    const WindowRect& rect = Current();
    platform::TheMachine().ScrollUp(Byte(rect.Top - 1), Byte(rect.Left - 1), Byte(rect.Bottom - 1),
                                    Byte(rect.Right - 1), CurrentAttr);
}

void ClearWindow() {
    const WindowRect& rect = Current();
    platform::TheMachine().BlankRect(Byte(rect.Top - 1), Byte(rect.Left - 1), Byte(rect.Bottom - 1),
                                     Byte(rect.Right - 1), CurrentAttr);
    GotoWin(1, 1);
}

void MeasureWindow(uint16_t window) {
    const WindowRect& rect = WindowTable[window];
    WindowHeight = Byte(rect.Bottom - rect.Top + 1);
    WindowWidth = Byte(rect.Right - rect.Left + 1);
}

void PushWindow(uint16_t window) {
    if (WindowStackTop < WindowStackSize - 1) {
        ++WindowStackTop;
        WindowStack[WindowStackTop] = Byte(CurrentWindow);
        CurrentWindow = window;
    }
    MeasureWindow(CurrentWindow);
}

void PopWindow() {
    CurrentWindow = WindowStack[WindowStackTop];
    if (WindowStackTop > 0) --WindowStackTop;
    MeasureWindow(CurrentWindow);
}

void WriteColourText(std::string_view text) {
    const size_t length = text.size() > 255 ? 255 : text.size();
    const char* bytes = text.data();
    platform::Machine& machine = platform::TheMachine();
    uint8_t* video = machine.Video.data();
    // Locals, not the globals, inside the loop: the writes to video memory
    // would make the compiler reload them for every cell.
    const bool retrace = RetraceWait;
    uint8_t attr = CurrentAttr;
    int offset = CursorRow * platform::RowBytes + CursorCol * 2;
    int cells = 0;
    size_t next = 0;
    while (next < length) {
        if (bytes[next] == 0) {
            // A lone 0 at the very end has no attribute byte to take.
            if (next + 1 < length) attr = static_cast<uint8_t>(bytes[next + 1]);
            next += 2;
            continue;
        }
        // A run of characters in one attribute.
        const void* zero = std::memchr(bytes + next, 0, length - next);
        const size_t end =
            zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - bytes) : length;
        const int run = static_cast<int>(end - next);
        // Video memory ends after row 25; a text running past it writes
        // nothing there.
        const int room = offset < VideoBytes ? (VideoBytes - offset) / 2 : 0;
        const int shown = run < room ? run : room;
        const auto* characters = reinterpret_cast<const uint8_t*>(bytes + next);
        uint8_t* cell = video + offset;
        if (retrace) {
            for (int i = 0; i < shown; ++i) {
                WaitForRetrace();
                cell[2 * i] = characters[i];
                cell[2 * i + 1] = attr;
            }
        } else {
            for (int i = 0; i < shown; ++i) {
                cell[2 * i] = characters[i];
                cell[2 * i + 1] = attr;
            }
        }
        offset += 2 * run;
        cells += run;
        next = end;
    }
    CursorCol = static_cast<uint8_t>(CursorCol + cells);
    WinX = static_cast<uint8_t>(WinX + cells);
    machine.SetCursorPosition(CursorRow, CursorCol);
    CurrentAttr = 7;
    machine.NoteVideoWrite();
}

uint16_t ReadCell(uint16_t offset) {
    if (RetraceWait) WaitForRetrace();
    if (offset + 1 >= VideoBytes) return 0;
    const auto& video = platform::TheMachine().Video;
    return static_cast<uint16_t>(video[offset] | (video[offset + 1] << 8));
}

void WriteCell(uint16_t offset, uint8_t character, uint8_t attr) {
    if (RetraceWait) WaitForRetrace();
    // Video memory ends after row 25; a text running past it writes nothing.
    if (offset + 1 >= VideoBytes) return;
    auto& video = platform::TheMachine().Video;
    video[offset] = character;
    video[offset + 1] = attr;
}

uint8_t ReadAttr(uint16_t offset) {
    if (RetraceWait) WaitForRetrace();
    if (offset + 1 >= VideoBytes) return 0;
    return platform::TheMachine().Video[offset + 1u];
}

void WriteAttr(uint16_t offset, uint8_t attr) {
    if (RetraceWait) WaitForRetrace();
    if (offset + 1 >= VideoBytes) return;
    platform::TheMachine().Video[offset + 1u] = attr;
}

}  // namespace tb
