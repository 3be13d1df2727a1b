/*
 * Checks printed commands by what a shell would read from them. The wrapping test prints one
 * command at several widths, has Unwrapped join the lines again and compares the result with the
 * command on one line, so a layout that loses, splits or reorders a word fails. The quoting test
 * turns wrapping off with width 0 and compares whole strings, indent and final newline included.
 */
#include "app/program_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace tb {
namespace {

// The command's lines, without their indent and continuation marks, back
// into one line: what the shell runs.
// A line wider than width must be one word of words.
std::string Unwrapped(const std::string& printed, size_t width,
                      const std::vector<std::string>& words) {
    std::istringstream lines(printed);
    std::string line;
    std::string joined;
    while (std::getline(lines, line)) {
        EXPECT_EQ(line.rfind("  ", 0), 0u) << "not indented: " << line;
        const bool continued = line.ends_with(" \\");
        // Measured before the mark is cut off, because the " \" has to fit within the width too.
        const size_t wide = line.size();
        if (continued) line.resize(line.size() - 2);
        if (width != 0 && wide > width) {
            EXPECT_NE(
                std::find(words.begin(), words.end(), line.substr(line.find_first_not_of(' '))),
                words.end())
                << "a line wider than " << width << " holds more than one word: " << line;
        }
        joined += (joined.empty() ? "" : " ") + line.substr(line.find_first_not_of(' '));
        if (!continued) {
            // getline has already taken the newline, so peek must find the end of the text here. A
            // line without a mark in the middle would end the command early in the shell.
            EXPECT_EQ(lines.peek(), EOF) << "a line after the last: " << printed;
        }
    }
    return joined;
}

TEST(PrintedCommandTest, WrapsAtSpacesWithinTheWidthAndPastesAsOneCommand) {
    const ProgramStart start{"tbupgrade",
                             {"TBUPGRADE_UNDO_DIR=/home/ann/.state", "/usr/local/bin/tbupgrade"}};
    const std::string dataDir = "/home/ann/My Documents/old dos/DATA";
    const std::string oneLine =
        "TBUPGRADE_UNDO_DIR=/home/ann/.state /usr/local/bin/tbupgrade "
        "--undo --force --data-dir '/home/ann/My Documents/old dos/DATA'";
    // The data directory is listed with its quotes, as Unwrapped compares these words with the
    // printed text.
    const std::vector<std::string> words = {start.Words[0], start.Words[1], "--undo",
                                            "--force",      "--data-dir",   "'" + dataDir + "'"};
    struct Case {
        size_t Width;
        size_t Lines;
    };
    // The one-line command has 124 characters, 126 with its indent: width 126 holds it and 125
    // wraps it once. At 40 the quoted directory takes a line of 43 columns alone, since a word is
    // never split; at 10 each of the six words has its own line.
    for (const Case c : {Case{0, 1}, Case{200, 1}, Case{oneLine.size() + 2, 1},
                         Case{oneLine.size() + 1, 2}, Case{80, 2}, Case{40, 4}, Case{10, 6}}) {
        SCOPED_TRACE("width " + std::to_string(c.Width));
        const std::string printed = PrintedCommand(start, {"--undo", "--force"}, dataDir, c.Width);
        EXPECT_EQ(Unwrapped(printed, c.Width, words), oneLine);
        EXPECT_EQ(static_cast<size_t>(std::count(printed.begin(), printed.end(), '\n')), c.Lines)
            << printed;
    }
}

TEST(PrintedCommandTest, QuotesEveryWordForTheShellAndNamesTheDataDirectory) {
    const ProgramStart start{"tbupgrade-headless", {"/opt/tb/tbupgrade-headless"}};
    struct Case {
        std::vector<std::string> Action;
        std::string DataDir;
        std::string Expected;
    };
    for (const Case& c : {
             Case{{"--history"}, "", "  /opt/tb/tbupgrade-headless --history\n"},
             Case{{"--undo"},
                  "/d/it's",
                  "  /opt/tb/tbupgrade-headless --undo --data-dir '/d/it'\\''s'\n"},
             Case{{"--program-dir", "/a b/TB"},
                  "/x/DATA",
                  "  /opt/tb/tbupgrade-headless --program-dir '/a b/TB' --data-dir /x/DATA\n"},
             Case{{"--discard-undo"},
                  "disk.img::\\DATA",
                  "  /opt/tb/tbupgrade-headless --discard-undo --data-dir 'disk.img::\\DATA'\n"},
         }) {
        EXPECT_EQ(PrintedCommand(start, c.Action, c.DataDir, 0), c.Expected);
    }
    EXPECT_EQ(CommandHint("To list them", start, {"--history"}, "/x", 0),
              "To list them:\n  /opt/tb/tbupgrade-headless --history --data-dir /x\n");
}

}  // namespace
}  // namespace tb
