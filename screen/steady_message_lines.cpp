#include "screen/steady_message_lines.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/counted_string.h"
#include "core/unit_state.h"
#include "platform/machine/machine.h"

namespace tb {

namespace {

// The video memory of a row of the message window (0 its first), when the
// window is a sane rectangle of the screen and the row lies on it.
std::string_view RowCells(const WindowRect& window, int row) {
    const int screenRow = window.Top + row;
    if (window.Left < 1 || window.Right > 80 || window.Left > window.Right || window.Top < 1 ||
        screenRow > 25) {
        return {};
    }
    const auto& video = platform::TheMachine().Cells();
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
// drawing would when those characters' cells are written. While the screen
// is steady (nothing changed since the last drawing), it is known to start
// from there without a look at the state or the rows.
// It is kept beside the message lines' own state and assigned whole by
// ForgetSteadyDrawing at their start-up.
constexpr uint8_t NoCell = 0xFF;
struct SteadyDrawing {
    uint16_t Row1At = 0;  // the rows' offsets in video memory
    uint16_t Row2At = 0;
    uint16_t RowLength = 0;
    VideoSnapshot State{};
    CountedString<255> Line1;
    CountedString<255> Line2;
    std::array<char, 2 * platform::RowBytes> Rows{};  // row 1's cells, then row 2's
    std::array<uint8_t, 255> ColumnOf{};  // of line 2's bytes; NoCell for a colour switch
    bool Valid = false;
    bool operator==(const SteadyDrawing&) const = default;
};
SteadyDrawing Steady;
[[maybe_unused]] const bool Registered = RegisterUnitState("steady_message_lines", Steady);

bool FitsRow(std::string_view text, std::string_view cells) {
    return !cells.empty() && text.size() <= 255 && 2 * VisibleLength(text) <= cells.size();
}

}  // namespace

void RememberSteady(const VideoSnapshot& entry, std::string_view line1, std::string_view line2) {
    const VideoSnapshot exit = TakeVideoSnapshot();
    const WindowRect& messageRect = exit.Layer.WindowTable[MessageWindow];
    const std::string_view row1 = RowCells(messageRect, 0);
    const std::string_view row2 = RowCells(messageRect, 1);
    Steady.Valid =
        entry == exit && !exit.Layer.RetraceWait && FitsRow(line1, row1) && FitsRow(line2, row2);
    if (!Steady.Valid) return;
    platform::Machine& machine = platform::TheMachine();
    machine.MarkScreenSteady();
    Steady.State = exit;
    Steady.Line1.Assign(line1);
    Steady.Line2.Assign(line2);
    const char* video = reinterpret_cast<const char*>(machine.Cells().data());
    Steady.Row1At = static_cast<uint16_t>(row1.data() - video);
    Steady.Row2At = static_cast<uint16_t>(row2.data() - video);
    Steady.RowLength = static_cast<uint16_t>(row1.size());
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

namespace {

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
// Whether the screen is as the steady drawing left it: known while it is
// steady, else looked at (something may have changed it and put it back).
bool StartsWhereSteadyLeft(platform::Machine& machine) {
    if (machine.ScreenSteady()) return true;
    if (!(TakeVideoSnapshot() == Steady.State)) return false;
    const uint8_t* video = machine.Cells().data();
    const size_t length = Steady.RowLength;
    // The rows of a window as wide as the screen follow each other.
    return Steady.Row2At == Steady.Row1At + length
               ? std::memcmp(video + Steady.Row1At, Steady.Rows.data(), 2 * length) == 0
               : std::memcmp(video + Steady.Row1At, Steady.Rows.data(), length) == 0 &&
                     std::memcmp(video + Steady.Row2At, Steady.Rows.data() + length, length) == 0;
}

}  // namespace

bool RedrawSteady(std::string_view line1, std::string_view line2) {
    if (!Steady.Valid || line2.size() != Steady.Line2.Size() ||
        line1.size() != Steady.Line1.Size() ||
        std::memcmp(line1.data(), Steady.Line1.Chars.data(), line1.size()) != 0) {
        return false;
    }
    platform::Machine& machine = platform::TheMachine();
    if (!StartsWhereSteadyLeft(machine)) return false;
    uint8_t* video = machine.SteadyDrawingCells();
    char* remembered2 = Steady.Rows.data() + Steady.RowLength;
    // Only the span from the first to the last byte that differs is looked
    // into: for a record count, a digit or two.
    const char* before = Steady.Line2.Chars.data();
    const size_t first = FirstDifference(line2.data(), before, line2.size());
    if (first == line2.size()) {
        machine.MarkScreenSteady();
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
    machine.MarkScreenSteady();
    machine.NoteVideoWrite();
    return true;
}

void ForgetSteadyDrawing() {
    Steady = {};
}

bool SteadyDrawingValid() {
    return Steady.Valid;
}

}  // namespace tb
