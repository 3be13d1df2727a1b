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
// same colour switches writes only the digits of the count that changed.
struct ComposedProgress {
    bool Valid = false;
    int32_t Total = 0;
    size_t CurrentAt = 0;
    CountedString<95> Text;
    CountedString<2> Normal;
    CountedString<2> Highlight;
};
ComposedProgress Last;

bool SameSwitch(const CountedString<2>& a, const CountedString<2>& b) {
    return a.Length == b.Length && a.Chars[0] == b.Chars[0] && a.Chars[1] == b.Chars[1];
}

void Compose(int32_t current, int32_t total) {
    char text[64];
    char* end = Put(text, NormalSwitch.View());
    end = Put(end, "Processing record ");
    end = Put(end, HighlightSwitch.View());
    Last.CurrentAt = static_cast<size_t>(end - text);
    end = PutCount(end, current);
    end = Put(end, NormalSwitch.View());
    end = Put(end, " of ");
    end = Put(end, HighlightSwitch.View());
    end = PutCount(end, total);
    MessageText2.Assign(std::string_view(text, static_cast<size_t>(end - text)));
    Last.Valid = true;
    Last.Total = total;
    Last.Text = MessageText2;
    Last.Normal = NormalSwitch;
    Last.Highlight = HighlightSwitch;
}

}  // namespace

void ShowRecordProgress(int32_t current, int32_t total) {
    // This runs once for every record converted.
    if (Last.Valid && total == Last.Total && SameSwitch(Last.Normal, NormalSwitch) &&
        SameSwitch(Last.Highlight, HighlightSwitch) && MessageText2.View() == Last.Text.View()) {
        char field[CountWidth];
        PutCount(field, current);
        for (size_t i = 0; i < CountWidth; ++i) {
            char& shown = MessageText2.Chars[Last.CurrentAt + i];
            if (shown != field[i]) shown = Last.Text.Chars[Last.CurrentAt + i] = field[i];
        }
    } else {
        Compose(current, total);
    }
    ShowMessageLines(MessageText1.View(), MessageText2.View());
}

}  // namespace tb
