/*
 * Carries the behaviour that all machines share: the cursor shape, scrolling and blanking of video
 * memory, the memory budget and the status bits, next to the pointer that TheMachine() hands out.
 * Whatever writes cells gets them through CellsToWrite(), so a drawing that was put off lands
 * before the new change, not over it. InstallMachine has to run before TheMachine() is used, which
 * otherwise aborts the process.
 */
#include "platform/machine/machine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/images/image_drives.h"
#include "platform/journal/dos_journal.h"

namespace tb::platform {

DateTime HostLocalTime() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    DateTime result;
    result.Year = static_cast<uint16_t>(local.tm_year + 1900);
    result.Month = static_cast<uint8_t>(local.tm_mon + 1);
    result.Day = static_cast<uint8_t>(local.tm_mday);
    result.DayOfWeek = static_cast<uint8_t>(local.tm_wday);
    result.Hour = static_cast<uint8_t>(local.tm_hour);
    result.Minute = static_cast<uint8_t>(local.tm_min);
    result.Second = static_cast<uint8_t>(local.tm_sec);
    return result;
}

namespace detail {
Machine* InstalledMachine = nullptr;
}  // namespace detail

namespace {
int Offset(int row, int col) {
    return (row * ScreenCols + col) * 2;
}
}  // namespace

void InstallMachine(Machine& machine) {
    detail::InstalledMachine = &machine;
}

void NoMachineInstalled() {
    std::fputs("tbupgrade: no machine installed\n", stderr);
    std::abort();
}

void EndProcess(int code) {
    // The code that FinishImageDrives returns replaces the caller's, so it runs first and the
    // journal and Exit both get the final one.
    code = FinishImageDrives(code);
    FinishJournal(code);
    TheMachine().Exit(code);
    // A machine's Exit never returns; the compiler cannot see that through
    // the virtual call.
    std::abort();
}

void Machine::DrawPutOff() {
    // Cleared before settle_ runs, so that a Settle() reached from inside the drawing does not
    // start it again.
    drawingPutOff_ = false;
    const uint32_t owed = writesBeforeActivity_;
    // These writes were counted when the drawing was put off; the huge count keeps them from
    // setting off VideoActivity halfway through.
    writesBeforeActivity_ = UINT32_MAX;
    settle_();
    writesBeforeActivity_ = owed;
}

void Machine::SetCursorLines(uint8_t start, uint8_t end) {
    NoteScreenChange();
    cursorStart_ = start;
    cursorEnd_ = end;
}

void Machine::ScrollUp(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t attr) {
    int lastRow = std::min<int>(bottom, ScreenRows - 1);
    int lastCol = std::min<int>(right, ScreenCols - 1);
    if (top > lastRow || left > lastCol) return;
    auto& cells = CellsToWrite();
    int bytes = (lastCol - left + 1) * 2;
    // Going downwards, each row is read before it is overwritten. Over the full screen rows 1-24
    // move to 0-23 and row 24 is blanked.
    for (int row = top; row < lastRow; ++row) {
        std::copy_n(cells.begin() + Offset(row + 1, left), bytes,
                    cells.begin() + Offset(row, left));
    }
    BlankRect(static_cast<uint8_t>(lastRow), left, static_cast<uint8_t>(lastRow),
              static_cast<uint8_t>(lastCol), attr);
}

void Machine::BlankRect(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t attr) {
    int lastRow = std::min<int>(bottom, ScreenRows - 1);
    int lastCol = std::min<int>(right, ScreenCols - 1);
    auto& cells = CellsToWrite();
    for (int row = top; row <= lastRow; ++row) {
        for (int col = left; col <= lastCol; ++col) {
            cells[Offset(row, col)] = ' ';
            cells[Offset(row, col) + 1] = attr;
        }
    }
}

void Machine::WriteBlanks(uint16_t count, uint8_t attr) {
    auto& cells = CellsToWrite();
    int offset = Offset(cursorRow_, cursorCol_);
    // Blanks run on into the next row but stop at the screen's end: from row 24, column 78, a
    // count of 5 writes two cells.
    int end = std::min(offset + 2 * count, VideoBytes);
    for (; offset < end; offset += 2) {
        cells[offset] = ' ';
        cells[offset + 1] = attr;
    }
}

uint16_t Machine::EquipmentWord() const {
    // Bits 4-5: 11 = 80x25 monochrome, 10 = 80x25 colour.
    return adapter_ == DisplayAdapter::Monochrome ? 0x0030 : 0x0020;
}

bool Machine::ReserveMemory(uint32_t bytes) {
    if (bytes > freeMemory_) return false;
    freeMemory_ -= bytes;
    return true;
}

void Machine::ReleaseMemory(uint32_t bytes) {
    // Stops at the maximum instead of wrapping round to a small budget.
    freeMemory_ = bytes > 0xFFFFFFFFu - freeMemory_ ? 0xFFFFFFFFu : freeMemory_ + bytes;
}

uint8_t Machine::CrtStatus() {
    // Alternates 0 and 1, so a loop polling for either value ends by its second read.
    retracePhase_ = !retracePhase_;
    return retracePhase_ ? 0 : 1;
}

}  // namespace tb::platform
