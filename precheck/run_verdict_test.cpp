/*
 * Feeds made-up last screens to ReadRunVerdict and checks the ending, both message lines and the
 * file name.
 */
#include "precheck/run_verdict.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tb::precheck {
namespace {

// Puts 23 blank rows above the messages, so they land in rows 23 and 24 where the verdict looks.
// Both texts are padded to 80 columns, which also exercises the trimming; neither may be longer
// than 80, or the padding length wraps around.
std::vector<std::string> Screen(const std::string& line1, const std::string& line2) {
    std::vector<std::string> screen(23, std::string(80, ' '));
    screen.push_back(line1 + std::string(80 - line1.size(), ' '));
    screen.push_back(line2 + std::string(80 - line2.size(), ' '));
    return screen;
}

TEST(RunVerdictTest, TheMessageLinesSayHowTheRunEnded) {
    const struct {
        std::string Line1, Line2;
        RunEnding Ending;
        std::string FileName;
    } cases[] = {
        {"Congratulations!   Upgrade completed.", "You may start to enjoy Tallybook Version 3",
         RunEnding::Completed, ""},
        {"Error on File: Account.005", "File not found.", RunEnding::FileError, "Account.005"},
        {"Error on File: C:\\DATA\\TB.PH1", "Disk read error.", RunEnding::FileError,
         "C:\\DATA\\TB.PH1"},
        {"Convertion of Tallybook' files has been done already", "", RunEnding::ConvertedAlready,
         ""},
        {"Another run is using C:\\DATA", "", RunEnding::OtherStop, ""},
    };
    // The expected lines are the unpadded texts, so blanks left at the end would fail the
    // comparison.
    for (const auto& c : cases) {
        const RunVerdict verdict = ReadRunVerdict(Screen(c.Line1, c.Line2));
        EXPECT_EQ(verdict.Ending, c.Ending) << c.Line1;
        EXPECT_EQ(verdict.Line1, c.Line1);
        EXPECT_EQ(verdict.Line2, c.Line2);
        EXPECT_EQ(verdict.FileName, c.FileName);
    }
    // An empty screen must be read without touching a missing row.
    EXPECT_EQ(ReadRunVerdict({}).Ending, RunEnding::OtherStop);
}

}  // namespace
}  // namespace tb::precheck
