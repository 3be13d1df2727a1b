/*
 * Keeps the window table, cursor and text attribute in VideoLayer and turns window coordinates
 * into machine calls and video memory offsets. InitVideo comes first, because it fills the tables
 * the other functions index. PushWindow or PopWindow selects a window, GotoWin places the output
 * position in it, and WriteColourText writes there and moves the position on. Window edges and
 * window coordinates are 1-based, while the cursor and the machine's rectangles are 0-based.
 */
#include "screen/video.h"

#include <cstring>

#include "core/unit_state.h"
#include "platform/machine/machine.h"

namespace tb {

namespace {

// Exists for its initialiser, which registers VideoLayer during static initialisation; nothing
// reads the value.
[[maybe_unused]] const bool Registered = RegisterUnitState("video", VideoLayer);

// Settles a drawing put off and notes that the screen state changes.
void SettleBeforeChange() {
    platform::TheMachine().NoteScreenChange();
}

}  // namespace

namespace {

constexpr uint16_t VideoBytes = platform::VideoBytes;

// Lets a retrace in progress finish, then waits for the next one to begin,
// so that a CGA shows no snow.
void WaitForRetrace() {
    platform::Machine& machine = platform::TheMachine();
    // Without this first loop, a call made near the end of a retrace would return at once, with
    // too little of it left for the access.
    while ((machine.CrtStatus() & 1) != 0) {
    }
    while ((machine.CrtStatus() & 1) == 0) {
    }
}

const WindowRect& Current() {
    return VideoLayer.WindowTable[VideoLayer.CurrentWindow];
}

// Window sums are worked out as int and cut to their low eight bits here, so -1 becomes 255.
uint8_t Byte(int value) {
    return static_cast<uint8_t>(value);
}

}  // namespace

void InitVideo() {
    SettleBeforeChange();
    VideoLayer = {};
    // Gives each window the whole screen, so the three fixed windows must be set after it.
    VideoLayer.WindowTable.fill(WindowRect{1, 1, 80, 25});
    VideoLayer.WindowTable[MessageWindow] = {1, 24, 80, 25};
    VideoLayer.WindowTable[WorkAreaWindow] = {1, 1, 80, 22};
    VideoLayer.WindowTable[HeadedWorkAreaWindow] = {1, 3, 80, 22};

    platform::Machine& machine = platform::TheMachine();
    // Tested before EgaPresent, so an equipment word with both bits set selects monochrome even
    // when an EGA is reported.
    if ((machine.EquipmentWord() & 0x30) == 0x30) {
        VideoLayer.AdapterKind = 0;
    } else if (!machine.EgaPresent()) {
        VideoLayer.AdapterKind = 1;
        VideoLayer.RetraceWait = true;
    } else {
        VideoLayer.AdapterKind = 2;
    }
    VideoLayer.CursorShapes[HiddenCursor] = {32, 0};
    // Only monochrome replaces the port and segment; the other adapters keep the defaults that the
    // reset above put in.
    if (VideoLayer.AdapterKind == 0) {
        VideoLayer.CursorShapes[NormalCursor] = {12, 13};
        VideoLayer.CursorShapes[LargeCursor] = {7, 13};
        VideoLayer.CrtStatusPort = 0x3BA;
        VideoLayer.VideoSegment = 0xB000;
    } else {
        VideoLayer.CursorShapes[NormalCursor] = {6, 7};
        VideoLayer.CursorShapes[LargeCursor] = {4, 7};
    }
    // These two calls read the window table and the cursor shapes, so they must follow the code
    // that fills both.
    MeasureWindow(VideoLayer.CurrentWindow);
    SetCursorShape(NormalCursor);
}

void SetRetraceWait(bool on) {
    SettleBeforeChange();
    VideoLayer.RetraceWait = on;
}

// Holds for one text only, since WriteColourText sets the attribute back to 7 when it ends. The
// clearing and scrolling functions use it too, but leave it as it is.
void SetCurrentAttr(uint8_t attr) {
    SettleBeforeChange();
    VideoLayer.CurrentAttr = attr;
}

// Changes the table alone: WindowHeight and WindowWidth keep their values until the next
// MeasureWindow, PushWindow or PopWindow. The window number must be below WindowCount.
void SetWindowRect(uint16_t window, const WindowRect& rect) {
    SettleBeforeChange();
    VideoLayer.WindowTable[window] = rect;
}

VideoSnapshot TakeVideoSnapshot() {
    const platform::Machine& machine = platform::TheMachine();
    // The cursor is read from the machine rather than from VideoLayer, so comparing two snapshots
    // also shows a cursor moved without this unit.
    return {VideoLayer, machine.CursorRow(), machine.CursorCol(), machine.CursorStart(),
            machine.CursorEnd()};
}

void Beep(uint16_t frequency, uint16_t duration) {
    platform::TheMachine().Tone(frequency, duration);
}

void SetCursorShape(uint8_t shape) {
    SettleBeforeChange();
    VideoLayer.CursorShape = shape;
    platform::TheMachine().SetCursorLines(VideoLayer.CursorShapes[shape].Start,
                                          VideoLayer.CursorShapes[shape].End);
}

void GotoWin(uint8_t x, uint8_t y) {
    SettleBeforeChange();
    const WindowRect& rect = Current();
    // Both terms are 1-based and the result is 0-based, hence the 2: Left 11 and x 5 give column
    // 14. Nothing clips the position to the window.
    VideoLayer.CursorCol = Byte(rect.Left + x - 2);
    VideoLayer.CursorRow = Byte(rect.Top + y - 2);
    platform::TheMachine().SetCursorPosition(VideoLayer.CursorRow, VideoLayer.CursorCol);
    VideoLayer.WinX = x;
    VideoLayer.WinY = y;
}

void ReadCursor() {
    SettleBeforeChange();
    platform::Machine& machine = platform::TheMachine();
    VideoLayer.CursorRow = machine.CursorRow();
    VideoLayer.CursorCol = machine.CursorCol();
    const WindowRect& rect = Current();
    // The inverse of GotoWin: column 14 in a window with Left 11 gives 14 - 11 + 2 = 5.
    VideoLayer.WinX = Byte(VideoLayer.CursorCol - rect.Left + 2);
    VideoLayer.WinY = Byte(VideoLayer.CursorRow - rect.Top + 2);
}

void ClearToEol() {
    // Right is 1-based and CursorCol 0-based, so the difference already counts the cursor's own
    // cell: Right 70 and column 14 give 56 cells. Past the right edge it is 0 or less and nothing
    // is cleared.
    int count = Current().Right - VideoLayer.CursorCol;
    if (count >= 1 && count <= 80) {
        platform::TheMachine().WriteBlanks(static_cast<uint16_t>(count), VideoLayer.CurrentAttr);
    }
}

void ScrollWindowUp() {
    const WindowRect& rect = Current();
    platform::TheMachine().ScrollUp(Byte(rect.Top - 1), Byte(rect.Left - 1), Byte(rect.Bottom - 1),
                                    Byte(rect.Right - 1), VideoLayer.CurrentAttr);
}

void ClearWindow() {
    const WindowRect& rect = Current();
    platform::TheMachine().BlankRect(Byte(rect.Top - 1), Byte(rect.Left - 1), Byte(rect.Bottom - 1),
                                     Byte(rect.Right - 1), VideoLayer.CurrentAttr);
    GotoWin(1, 1);
}

void MeasureWindow(uint16_t window) {
    SettleBeforeChange();
    const WindowRect& rect = VideoLayer.WindowTable[window];
    // Both edges belong to the window, hence the 1: rows 6 to 18 make 13.
    VideoLayer.WindowHeight = Byte(rect.Bottom - rect.Top + 1);
    VideoLayer.WindowWidth = Byte(rect.Right - rect.Left + 1);
}

void PushWindow(uint16_t window) {
    SettleBeforeChange();
    // The top is raised before storing, so slot 0 is never written and 15 selections fit. On a
    // full stack the current window stays selected.
    if (VideoLayer.WindowStackTop < WindowStackSize - 1) {
        ++VideoLayer.WindowStackTop;
        VideoLayer.WindowStack[VideoLayer.WindowStackTop] = Byte(VideoLayer.CurrentWindow);
        VideoLayer.CurrentWindow = window;
    }
    MeasureWindow(VideoLayer.CurrentWindow);
}

void PopWindow() {
    SettleBeforeChange();
    // With nothing pushed this reads slot 0, which InitVideo leaves at 0, so an extra pop selects
    // WholeScreenWindow and the top stays at 0.
    VideoLayer.CurrentWindow = VideoLayer.WindowStack[VideoLayer.WindowStackTop];
    if (VideoLayer.WindowStackTop > 0) --VideoLayer.WindowStackTop;
    MeasureWindow(VideoLayer.CurrentWindow);
}

void WriteColourText(std::string_view text) {
    const size_t length = text.size() > 255 ? 255 : text.size();
    const char* bytes = text.data();
    platform::Machine& machine = platform::TheMachine();
    uint8_t* video = machine.CellsToWrite().data();
    // Locals, not the globals, inside the loop: the writes to video memory
    // would make the compiler reload them for every cell.
    const bool retrace = VideoLayer.RetraceWait;
    uint8_t attr = VideoLayer.CurrentAttr;
    int offset = VideoLayer.CursorRow * platform::RowBytes + VideoLayer.CursorCol * 2;
    int cells = 0;
    size_t next = 0;
    while (next < length) {
        // A 0 byte announces an attribute and takes no cell: 'A', 0, 112, 'B' draws A in the
        // current attribute and B in 112, two cells in all. The switch lasts until the next one or
        // the end of this text.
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
        // At offset 3996 of 4000 there is room for two cells, so a run of five shows two.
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
        // Advances by the full run, not by what was shown, so once the end is passed, later runs
        // find no room either.
        offset += 2 * run;
        cells += run;
        next = end;
    }
    // The column moves by the characters in the text, without the switch bytes; the row stays the
    // same even when the cells ran on into the next one.
    VideoLayer.CursorCol = static_cast<uint8_t>(VideoLayer.CursorCol + cells);
    VideoLayer.WinX = static_cast<uint8_t>(VideoLayer.WinX + cells);
    machine.SetCursorPosition(VideoLayer.CursorRow, VideoLayer.CursorCol);
    VideoLayer.CurrentAttr = 7;
    machine.NoteVideoWrite();
}

uint16_t ReadCell(uint16_t offset) {
    if (VideoLayer.RetraceWait) WaitForRetrace();
    // The sum is an int, so offset 65535 gives 65536 and is rejected instead of wrapping to 0.
    if (offset + 1 >= VideoBytes) return 0;
    const auto& video = platform::TheMachine().Cells();
    // The character is the low byte and the attribute the high one: 'A' in attribute 7 reads as
    // 0x0741.
    return static_cast<uint16_t>(video[offset] | (video[offset + 1] << 8));
}

void WriteCell(uint16_t offset, uint8_t character, uint8_t attr) {
    if (VideoLayer.RetraceWait) WaitForRetrace();
    // Video memory ends after row 25; a text running past it writes nothing.
    if (offset + 1 >= VideoBytes) return;
    auto& video = platform::TheMachine().CellsToWrite();
    video[offset] = character;
    video[offset + 1] = attr;
}

uint8_t ReadAttr(uint16_t offset) {
    if (VideoLayer.RetraceWait) WaitForRetrace();
    if (offset + 1 >= VideoBytes) return 0;
    return platform::TheMachine().Cells()[offset + 1u];
}

void WriteAttr(uint16_t offset, uint8_t attr) {
    if (VideoLayer.RetraceWait) WaitForRetrace();
    if (offset + 1 >= VideoBytes) return;
    // The offset is that of the cell's character byte; the attribute lies one byte after it, and
    // the character stays.
    platform::TheMachine().CellsToWrite()[offset + 1u] = attr;
}

}  // namespace tb
