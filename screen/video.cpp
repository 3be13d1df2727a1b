/*
 * Keeps the text screen's output state and turns window positions into cells of video memory and
 * positions of the hardware cursor. One State object holds it all, and callers read it through
 * const references. InitVideo has to run first, since it fills the window table and picks the
 * adapter's values. After that a caller selects a window with PushWindow, sets a position with
 * GotoWin and an attribute with SetCurrentAttr, and WriteColourText draws from there and moves the
 * position on. The attribute falls back to 7 after each text, so a colour must be set again before
 * the next one.
 */
#include "screen/video.h"

#include <cstring>

#include "core/unit_state.h"
#include "platform/machine/machine.h"

namespace tb {

namespace {

// Changed only in this file, each change led by Changing().
VideoLayerState State;
[[maybe_unused]] const bool Registered = RegisterUnitState("video", State);

// Settles a drawing put off and notes that the screen state changes.
void Changing() {
    platform::TheMachine().NoteScreenChange();
}

}  // namespace

// References, not copies: they follow each change to State, and they stay valid across InitVideo
// because it assigns into the same object.
const VideoLayerState& VideoLayer = State;
const uint8_t& AdapterKind = State.AdapterKind;
const uint16_t& VideoSegment = State.VideoSegment;
const uint16_t& CrtStatusPort = State.CrtStatusPort;
const uint8_t& VideoPage = State.VideoPage;
const bool& RetraceWait = State.RetraceWait;
const uint8_t& CurrentAttr = State.CurrentAttr;
const std::array<CursorLines, 3>& CursorShapes = State.CursorShapes;
const uint8_t& CursorShape = State.CursorShape;
const std::array<WindowRect, WindowCount>& WindowTable = State.WindowTable;
const uint16_t& CurrentWindow = State.CurrentWindow;
const uint16_t& WindowStackTop = State.WindowStackTop;
const std::array<uint8_t, WindowStackSize>& WindowStack = State.WindowStack;
const uint8_t& WindowHeight = State.WindowHeight;
const uint8_t& WindowWidth = State.WindowWidth;
const uint8_t& CursorCol = State.CursorCol;
const uint8_t& CursorRow = State.CursorRow;
const uint8_t& WinX = State.WinX;
const uint8_t& WinY = State.WinY;

namespace {

constexpr uint16_t VideoBytes = platform::VideoBytes;

// Lets a retrace in progress finish, then waits for the next one to begin,
// so that a CGA shows no snow.
void WaitForRetrace() {
    platform::Machine& machine = platform::TheMachine();
    // Without this first loop, a call made late in a retrace would return at once with hardly any
    // of it left to write in.
    while ((machine.CrtStatus() & 1) != 0) {
    }
    while ((machine.CrtStatus() & 1) == 0) {
    }
}

const WindowRect& Current() {
    return State.WindowTable[State.CurrentWindow];
}

// Narrows modulo 256, without a range check: GotoWin with x = 0 in a window whose Left is 1 gives
// -1, stored as column 255.
uint8_t Byte(int value) {
    return static_cast<uint8_t>(value);
}

}  // namespace

void InitVideo() {
    Changing();
    // The defaults already hold the colour segment 0xB800 and port 0x3DA, so below only the
    // monochrome branch replaces them.
    State = {};
    // Edges are 1-based and inclusive. Windows not named below cover the whole screen until
    // SetWindowRect changes them.
    State.WindowTable.fill(WindowRect{1, 1, 80, 25});
    State.WindowTable[MessageWindow] = {1, 24, 80, 25};
    State.WindowTable[WorkAreaWindow] = {1, 1, 80, 22};
    State.WindowTable[HeadedWorkAreaWindow] = {1, 3, 80, 22};

    platform::Machine& machine = platform::TheMachine();
    // Both bits of the mask must be set for monochrome; with one of them set, the EGA question
    // decides.
    if ((machine.EquipmentWord() & 0x30) == 0x30) {
        State.AdapterKind = 0;
    } else if (!machine.EgaPresent()) {
        State.AdapterKind = 1;
        State.RetraceWait = true;
    } else {
        State.AdapterKind = 2;
    }
    // Bit 5 of the start line (32) switches the cursor off on PC text hardware.
    State.CursorShapes[HiddenCursor] = {32, 0};
    if (State.AdapterKind == 0) {
        State.CursorShapes[NormalCursor] = {12, 13};
        State.CursorShapes[LargeCursor] = {7, 13};
        State.CrtStatusPort = 0x3BA;
        State.VideoSegment = 0xB000;
    } else {
        State.CursorShapes[NormalCursor] = {6, 7};
        State.CursorShapes[LargeCursor] = {4, 7};
    }
    // These two come last because they read the window table and the cursor shapes filled above.
    MeasureWindow(State.CurrentWindow);
    SetCursorShape(NormalCursor);
}

void SetRetraceWait(bool on) {
    Changing();
    State.RetraceWait = on;
}

void SetCurrentAttr(uint8_t attr) {
    Changing();
    State.CurrentAttr = attr;
}

void SetWindowRect(uint16_t window, const WindowRect& rect) {
    Changing();
    // Stores the rectangle alone. WindowHeight and WindowWidth keep their old values until
    // MeasureWindow, PushWindow or PopWindow runs, even when this is the current window.
    State.WindowTable[window] = rect;
}

VideoSnapshot TakeVideoSnapshot() {
    const platform::Machine& machine = platform::TheMachine();
    // The machine's cursor is kept beside State because the two can differ when something else has
    // moved the hardware cursor.
    return {State, machine.CursorRow(), machine.CursorCol(), machine.CursorStart(),
            machine.CursorEnd()};
}

void Beep(uint16_t frequency, uint16_t duration) {
    platform::TheMachine().Tone(frequency, duration);
}

void SetCursorShape(uint8_t shape) {
    Changing();
    State.CursorShape = shape;
    platform::TheMachine().SetCursorLines(State.CursorShapes[shape].Start,
                                          State.CursorShapes[shape].End);
}

void GotoWin(uint8_t x, uint8_t y) {
    Changing();
    const WindowRect& rect = Current();
    // Left and x are both 1-based and the column is 0-based, hence the 2: in the message window
    // (Top 24), y = 2 gives row 24, the last. The position is not held inside the window.
    State.CursorCol = Byte(rect.Left + x - 2);
    State.CursorRow = Byte(rect.Top + y - 2);
    platform::TheMachine().SetCursorPosition(State.CursorRow, State.CursorCol);
    State.WinX = x;
    State.WinY = y;
}

void ReadCursor() {
    Changing();
    platform::Machine& machine = platform::TheMachine();
    State.CursorRow = machine.CursorRow();
    State.CursorCol = machine.CursorCol();
    const WindowRect& rect = Current();
    // The reverse of GotoWin's sum: row 24 in a window with Top 24 gives WinY 2.
    State.WinX = Byte(State.CursorCol - rect.Left + 2);
    State.WinY = Byte(State.CursorRow - rect.Top + 2);
}

void ClearToEol() {
    // Right is 1-based and CursorCol 0-based, so the difference counts the cursor's own cell:
    // Right 20 and column 19 give 1, column 20 gives 0 and nothing is blanked.
    int count = Current().Right - State.CursorCol;
    if (count >= 1 && count <= 80) {
        platform::TheMachine().WriteBlanks(static_cast<uint16_t>(count), State.CurrentAttr);
    }
}

void ScrollWindowUp() {
    const WindowRect& rect = Current();
    platform::TheMachine().ScrollUp(Byte(rect.Top - 1), Byte(rect.Left - 1), Byte(rect.Bottom - 1),
                                    Byte(rect.Right - 1), State.CurrentAttr);
}

void ClearWindow() {
    const WindowRect& rect = Current();
    platform::TheMachine().BlankRect(Byte(rect.Top - 1), Byte(rect.Left - 1), Byte(rect.Bottom - 1),
                                     Byte(rect.Right - 1), State.CurrentAttr);
    // Blanking leaves the position alone, so it is moved to the window's first cell here.
    // CurrentAttr keeps its value, unlike after WriteColourText.
    GotoWin(1, 1);
}

void MeasureWindow(uint16_t window) {
    Changing();
    const WindowRect& rect = State.WindowTable[window];
    // Both edges belong to the window, hence the 1: rows 24 to 25 give a height of 2.
    State.WindowHeight = Byte(rect.Bottom - rect.Top + 1);
    State.WindowWidth = Byte(rect.Right - rect.Left + 1);
}

void PushWindow(uint16_t window) {
    Changing();
    // The top is raised before storing, so slot 0 is not used by pushes and 15 selections fit. A
    // push beyond that leaves the selection as it was, and the next pop undoes the last push that
    // was accepted.
    if (State.WindowStackTop < WindowStackSize - 1) {
        ++State.WindowStackTop;
        State.WindowStack[State.WindowStackTop] = Byte(State.CurrentWindow);
        State.CurrentWindow = window;
    }
    MeasureWindow(State.CurrentWindow);
}

void PopWindow() {
    Changing();
    // The slot is read before the top goes down. On an empty stack this reads slot 0, which
    // InitVideo left at 0, so the whole screen is selected however often this is called.
    State.CurrentWindow = State.WindowStack[State.WindowStackTop];
    if (State.WindowStackTop > 0) --State.WindowStackTop;
    MeasureWindow(State.CurrentWindow);
}

// A 0 byte and the byte after it switch the attribute and take no cell; other bytes are
// characters. The bytes 0, 15, A, B, 0, 7, C write three cells: A and B in 15, C in 7.
void WriteColourText(std::string_view text) {
    const size_t length = text.size() > 255 ? 255 : text.size();
    const char* bytes = text.data();
    platform::Machine& machine = platform::TheMachine();
    uint8_t* video = machine.CellsToWrite().data();
    // Locals, not the globals, inside the loop: the writes to video memory
    // would make the compiler reload them for every cell.
    const bool retrace = State.RetraceWait;
    uint8_t attr = State.CurrentAttr;
    int offset = State.CursorRow * platform::RowBytes + State.CursorCol * 2;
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
        // The byte at next is not 0 here, so a run has at least one character and the loop always
        // moves on.
        const size_t end =
            zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - bytes) : length;
        const int run = static_cast<int>(end - next);
        // Video memory ends after row 25; a text running past it writes
        // nothing there.
        const int room = offset < VideoBytes ? (VideoBytes - offset) / 2 : 0;
        // Four characters at row 25, column 79 start at offset 3996 of 4000, so room is 2 and two
        // are written.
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
        // Advances by the whole run, not by what was shown, so the output position counts dropped
        // characters too.
        offset += 2 * run;
        cells += run;
        next = end;
    }
    // Only the column moves. A text longer than the rest of its row goes on in the next row's
    // cells, while CursorRow stays.
    State.CursorCol = static_cast<uint8_t>(State.CursorCol + cells);
    State.WinX = static_cast<uint8_t>(State.WinX + cells);
    machine.SetCursorPosition(State.CursorRow, State.CursorCol);
    State.CurrentAttr = 7;
    machine.NoteVideoWrite();
}

uint16_t ReadCell(uint16_t offset) {
    if (State.RetraceWait) WaitForRetrace();
    // The sum is made in int, so offset 65535 does not wrap to 0 and pass the test.
    if (offset + 1 >= VideoBytes) return 0;
    const auto& video = platform::TheMachine().Cells();
    // The character is the low byte and the attribute the high one: A (0x41) in attribute 15 reads
    // as 0x0F41.
    return static_cast<uint16_t>(video[offset] | (video[offset + 1] << 8));
}

void WriteCell(uint16_t offset, uint8_t character, uint8_t attr) {
    if (State.RetraceWait) WaitForRetrace();
    // Video memory ends after row 25; a text running past it writes nothing.
    if (offset + 1 >= VideoBytes) return;
    auto& video = platform::TheMachine().CellsToWrite();
    video[offset] = character;
    video[offset + 1] = attr;
}

uint8_t ReadAttr(uint16_t offset) {
    if (State.RetraceWait) WaitForRetrace();
    if (offset + 1 >= VideoBytes) return 0;
    return platform::TheMachine().Cells()[offset + 1u];
}

void WriteAttr(uint16_t offset, uint8_t attr) {
    if (State.RetraceWait) WaitForRetrace();
    if (offset + 1 >= VideoBytes) return;
    // The offset is that of the cell's character byte; the attribute follows it, and the character
    // is left as it is.
    platform::TheMachine().CellsToWrite()[offset + 1u] = attr;
}

}  // namespace tb
