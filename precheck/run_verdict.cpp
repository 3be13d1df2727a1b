/*
 * Classifies a finished run by comparing the two message lines of its last screen with fixed
 * texts. TrimmedLine removes the padding first, so that whole lines can be compared.
 */
#include "precheck/run_verdict.h"

#include <string_view>

namespace tb::precheck {

namespace {

// Compared character for character, inner blanks and spelling included; a text that differs from
// what the run shows turns the verdict into OtherStop.
constexpr std::string_view CompletedText = "Congratulations!   Upgrade completed.";
constexpr std::string_view FileErrorText = "Error on File: ";
constexpr std::string_view ConvertedAlreadyText =
    "Convertion of Tallybook' files has been done already";
// Rows count from 0, so these are the last two of 25.
constexpr std::size_t MessageLine1 = 23;
constexpr std::size_t MessageLine2 = 24;

// A screen with too few rows gives an empty line.
std::string TrimmedLine(const std::vector<std::string>& screen, std::size_t row) {
    if (row >= screen.size()) return {};
    std::string line = screen[row];
    while (!line.empty() && (line.back() == ' ' || line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    return line;
}

}  // namespace

RunVerdict ReadRunVerdict(const std::vector<std::string>& screen) {
    RunVerdict verdict;
    verdict.Line1 = TrimmedLine(screen, MessageLine1);
    verdict.Line2 = TrimmedLine(screen, MessageLine2);
    if (verdict.Line1 == CompletedText) {
        verdict.Ending = RunEnding::Completed;
    } else if (verdict.Line1 == ConvertedAlreadyText) {
        verdict.Ending = RunEnding::ConvertedAlready;
    } else if (verdict.Line1.starts_with(FileErrorText)) {
        verdict.Ending = RunEnding::FileError;
        // "Error on File: Account.005" leaves "Account.005".
        verdict.FileName = verdict.Line1.substr(FileErrorText.size());
    }
    return verdict;
}

}  // namespace tb::precheck
