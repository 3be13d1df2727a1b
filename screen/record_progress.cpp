#include "screen/record_progress.h"

#include <charconv>
#include <string_view>

#include "screen/message_lines.h"

namespace tb {

namespace {

constexpr int CountWidth = 5;

// A count right-aligned in five blank-padded characters; one that does not
// fit shows as five asterisks, as the integer format does. Counts are 32-bit
// so that files of more than 32,767 records show their true position.
void AppendCount(int32_t value) {
    if (value >= 0 && value <= 99999) {
        char field[CountWidth] = {' ', ' ', ' ', ' ', ' '};
        int at = CountWidth;
        do {
            field[--at] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        MessageText2.Append(std::string_view(field, CountWidth));
        return;
    }
    char digits[16];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    const auto length = static_cast<size_t>(end - digits);
    if (error != std::errc() || length > CountWidth) {
        MessageText2.Append("*****");
        return;
    }
    MessageText2.Append(std::string_view("     ", CountWidth - length));
    MessageText2.Append(std::string_view(digits, length));
}

}  // namespace

void ShowRecordProgress(int32_t current, int32_t total) {
    // Composed in place: this runs once for every record converted.
    MessageText2.Assign(NormalSwitch.View());
    MessageText2.Append("Processing record ");
    MessageText2.Append(HighlightSwitch.View());
    AppendCount(current);
    MessageText2.Append(NormalSwitch.View());
    MessageText2.Append(" of ");
    MessageText2.Append(HighlightSwitch.View());
    AppendCount(total);
    ShowMessageLines(MessageText1.View(), MessageText2.View());
}

}  // namespace tb
