#include "screen/record_progress.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

#include "screen/message_lines.h"

namespace tb {

namespace {

constexpr int CountWidth = 5;

// A count right-aligned in five blank-padded characters at out; one that
// does not fit shows as five asterisks, as the integer format does. Counts
// are 32-bit so that files of more than 32,767 records show their true
// position.
char* PutCount(char* out, int32_t value) {
    if (value < 0 || value > 99999) {
        // A negative count of up to four digits still fits.
        char digits[16];
        auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
        const auto length = static_cast<size_t>(end - digits);
        if (error != std::errc() || length > CountWidth)
            return std::copy_n("*****", CountWidth, out);
        out = std::fill_n(out, CountWidth - length, ' ');
        return std::copy_n(digits, length, out);
    }
    char* at = out + CountWidth;
    do {
        *--at = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    std::fill(out, at, ' ');
    return out + CountWidth;
}

char* Put(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// The text the last call composed and where its first count stands: while
// MessageText2 still holds it, the next call with the same total and the
// same colour switches changes only the digits of the count.
struct ComposedProgress {
    bool Valid = false;
    int32_t Current = 0;
    int32_t Total = 0;
    // Current + 1 while the count shown can be stepped to it (a composed
    // count of 0 to 99998), else 0, which is never the next count.
    int32_t NextStep = 0;
    size_t CurrentAt = 0;
    // The steps made on the shown text alone leave Text behind it, so that
    // the next comparison with MessageText2 fails and the line is composed
    // anew: the same text.
    CountedString<95> Text;
    CountedString<2> Normal;
    CountedString<2> Highlight;
};
ComposedProgress Last;

void SetCurrent(int32_t current) {
    Last.Current = current;
    Last.NextStep = Last.Valid && current >= 0 && current < 99999 ? current + 1 : 0;
}

bool SameSwitch(const CountedString<2>& a, const CountedString<2>& b) {
    return a.Length == b.Length && a.Chars[0] == b.Chars[0] && a.Chars[1] == b.Chars[1];
}

// The next count after a shown count of 0 to 99998, in place: the last
// digit goes up, a 9 carries into the digit before it, or into the blank
// before it, which becomes a 1.
void StepCount(char* field) {
    for (char* at = field + CountWidth - 1;; --at) {
        if (*at == ' ') {
            *at = '1';
            return;
        }
        if (*at != '9') {
            ++*at;
            return;
        }
        *at = '0';
    }
}

void Compose(int32_t current, int32_t total) {
    char text[64];
    char* end = Put(text, MessageLines.NormalSwitch.View());
    end = Put(end, "Processing record ");
    end = Put(end, MessageLines.HighlightSwitch.View());
    Last.CurrentAt = static_cast<size_t>(end - text);
    end = PutCount(end, current);
    end = Put(end, MessageLines.NormalSwitch.View());
    end = Put(end, " of ");
    end = Put(end, MessageLines.HighlightSwitch.View());
    end = PutCount(end, total);
    SetMessageText2(std::string_view(text, static_cast<size_t>(end - text)));
    Last.Valid = true;
    SetCurrent(current);
    Last.Total = total;
    Last.Text = MessageLines.MessageText2;
    Last.Normal = MessageLines.NormalSwitch;
    Last.Highlight = MessageLines.HighlightSwitch;
}

// Every call that cannot step the shown count: composes the line again or
// changes its count, and draws it. Out of line, so that the step in front
// of it stays small.
[[gnu::noinline]] void ShowRecordProgressAnew(int32_t current, int32_t total) {
    if (Last.Valid && total == Last.Total && SameSwitch(Last.Normal, MessageLines.NormalSwitch) &&
        SameSwitch(Last.Highlight, MessageLines.HighlightSwitch) &&
        MessageLines.MessageText2.View() == Last.Text.View()) {
        char* field = Last.Text.Chars.data() + Last.CurrentAt;
        if (current == Last.NextStep) {
            StepCount(field);
        } else {
            PutCount(field, current);
        }
        SetCurrent(current);
        SetMessageText2(Last.Text.View());
    } else {
        Compose(current, total);
    }
    ShowMessageTexts();
}

}  // namespace

void ShowRecordProgress(int32_t current, int32_t total) {
    // This runs once for every record converted. While the screen shows the
    // line the last call drew and nothing changed since, the next count is
    // stepped in place and drawn when anyone looks at the screen.
    if (current == Last.NextStep && total == Last.Total) [[likely]] {
        // Past the call the two are read back from Last, which holds them,
        // rather than kept aside across it.
        if (MessageTextsShownSteadily()) [[likely]] {
            StepCount(ShownMessageText2Chars() + Last.CurrentAt);
            SetCurrent(Last.NextStep);
            PutOffMessageTexts();
            return;
        }
        ShowRecordProgressAnew(Last.NextStep, Last.Total);
        return;
    }
    ShowRecordProgressAnew(current, total);
}

}  // namespace tb
