// The PC as the program sees it: text video memory, the BIOS video and
// keyboard services, the clock, the speaker and the end of the process.
// The upper layers reach the machine only through TheMachine().
#pragma once

#include <array>
#include <cstdint>

#include "platform/exit_codes.h"

namespace tb::platform {

constexpr int ScreenRows = 25;
constexpr int ScreenCols = 80;
// Each cell is a character byte and an attribute byte; rows follow each other.
constexpr int RowBytes = ScreenCols * 2;
constexpr int VideoBytes = ScreenRows * RowBytes;

enum class DisplayAdapter : uint8_t { Monochrome = 0, Cga = 1, Ega = 2 };

// One key from the BIOS keyboard service: the character code, and the scan
// code of an extended key (Char 0).
struct KeyStroke {
    uint8_t Char = 0;
    uint8_t Scan = 0;
};

struct DateTime {
    uint16_t Year = 1980;
    uint8_t Month = 1;
    uint8_t Day = 1;
    uint8_t DayOfWeek = 2;  // 0 = Sunday
    uint8_t Hour = 0;
    uint8_t Minute = 0;
    uint8_t Second = 0;
};

// The host's local date and time now.
DateTime HostLocalTime();

// Keyboard flag byte bits, as at 0040h:0017h.
constexpr uint8_t ScrollLockFlag = 0x10;
constexpr uint8_t NumLockFlag = 0x20;
constexpr uint8_t CapsLockFlag = 0x40;

class Machine {
  public:
    explicit Machine(DisplayAdapter adapter) : adapter_(adapter) {}
    virtual ~Machine() = default;
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Video memory: 25 rows of 80 cells, character at the even offset and
    // attribute at the odd one. Cells() makes a drawing that was put off
    // first, so that every reader sees the screen as if it had been drawn
    // when it was asked for; CellsToWrite() also notes the change.
    const std::array<uint8_t, VideoBytes>& Cells() {
        Settle();
        return video_;
    }
    std::array<uint8_t, VideoBytes>& CellsToWrite() {
        NoteScreenChange();
        return video_;
    }

    // The screen is steady from MarkScreenSteady until the next change of
    // video memory or of the screen state the layer above draws from (its
    // windows, output position and colours, the cursor, the message texts),
    // each of which calls NoteScreenChange first. While it is steady, a
    // drawing that only repeats the last one with other characters may be
    // put off: the settle function draws it the first time anyone looks at
    // or changes the screen, so that nobody can tell it was put off.
    bool ScreenSteady() const { return steady_; }
    void MarkScreenSteady() { steady_ = true; }
    void NoteScreenChange() {
        Settle();
        steady_ = false;
    }
    // The drawing is counted as a video write when it is put off, not when
    // it is made.
    void PutOffDrawing(void (*settle)()) {
        settle_ = settle;
        drawingPutOff_ = true;
    }
    void Settle() {
        if (drawingPutOff_) [[unlikely]]
            DrawPutOff();
    }
    // The cells for a drawing that keeps the screen steady: it changes only
    // characters the drawing it repeats wrote.
    uint8_t* SteadyDrawingCells() { return video_.data(); }

    // BIOS video services.
    void SetCursorPosition(uint8_t row, uint8_t col) {  // 02h, 0-based
        NoteScreenChange();
        cursorRow_ = row;
        cursorCol_ = col;
    }
    uint8_t CursorRow() const { return cursorRow_; }  // 03h
    uint8_t CursorCol() const { return cursorCol_; }
    void SetCursorLines(uint8_t start, uint8_t end);  // 01h
    uint8_t CursorStart() const { return cursorStart_; }
    uint8_t CursorEnd() const { return cursorEnd_; }
    bool CursorHidden() const { return (cursorStart_ & 0x20) != 0; }
    // 06h and 07h over a 0-based inclusive rectangle; bottom and right are
    // clipped to the screen.
    void ScrollUp(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t attr);
    void BlankRect(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t attr);
    // 09h: count blanks in attr from the cursor onwards; the cursor stays.
    void WriteBlanks(uint16_t count, uint8_t attr);
    // 12h with BL = 10h: true when an EGA answered.
    bool EgaPresent() const { return adapter_ == DisplayAdapter::Ega; }
    // The BIOS equipment word; bits 4 and 5 give the initial video mode.
    uint16_t EquipmentWord() const;
    // Bit 0 of the CRT status port: these displays show no snow, so a
    // retrace is always reported as just beginning.
    uint8_t CrtStatus();

    // BIOS keyboard services and the keyboard flag byte.
    virtual bool KeyWaiting() = 0;
    virtual KeyStroke ReadKey() = 0;
    virtual uint8_t KeyboardFlags() = 0;

    // Called by the key reader on each pass while no key is waiting: the
    // program has nothing to do until a key comes. A machine may sleep here,
    // show what changed, or end a scripted run that has no keys left.
    virtual void IdleWait() = 0;

    virtual DateTime Now() = 0;
    virtual void Tone(uint16_t hz, uint16_t ms) = 0;
    virtual void Wait(uint16_t ms) = 0;
    [[noreturn]] virtual void Exit(int code) = 0;

    // The video layer calls this after each text it writes, so that a
    // machine that shows the screen can refresh it now and then during long
    // work without a key wait. Cheap: a counter, rarely a virtual call.
    void NoteVideoWrite() {
        if (--writesBeforeActivity_ == 0) [[unlikely]] {
            writesBeforeActivity_ = activityStride_;
            VideoActivity();
        }
    }

    // Memory: a budget of free bytes. Reserve fails (false) when the
    // budget cannot cover the request.
    uint32_t LargestFreeBlock() const { return freeMemory_; }
    bool ReserveMemory(uint32_t bytes);
    void ReleaseMemory(uint32_t bytes);
    void SetMemoryBudget(uint32_t bytes) { freeMemory_ = bytes; }

  protected:
    // Called after every activityStride video writes.
    virtual void VideoActivity() {}
    void SetActivityStride(uint32_t writes) { activityStride_ = writesBeforeActivity_ = writes; }

    DisplayAdapter adapter_;

  private:
    void DrawPutOff();

    std::array<uint8_t, VideoBytes> video_{};
    bool steady_ = false;
    bool drawingPutOff_ = false;
    void (*settle_)() = nullptr;
    uint8_t cursorRow_ = 0;
    uint8_t cursorCol_ = 0;
    uint8_t cursorStart_ = 6;
    uint8_t cursorEnd_ = 7;
    bool retracePhase_ = false;
    uint32_t activityStride_ = 256;
    uint32_t writesBeforeActivity_ = 256;
    uint32_t freeMemory_ = 0xFFFFFFFFu;
};

void InstallMachine(Machine& machine);
[[noreturn]] void NoMachineInstalled();

namespace detail {
extern Machine* InstalledMachine;
}  // namespace detail

// The installed machine; called for every cell the program writes, so kept
// inline.
inline Machine& TheMachine() {
    if (detail::InstalledMachine == nullptr) [[unlikely]]
        NoMachineInstalled();
    return *detail::InstalledMachine;
}
// Ends the process through the installed machine.
[[noreturn]] void EndProcess(int code);

}  // namespace tb::platform
