// The command line of tbupgrade-headless as seen from outside: refused
// options end it before the run, and a run leaves its outputs in their
// formats.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/headless_runner.h"

namespace tb::testing {
namespace {

// GoogleTest builds a new fixture object for each test, so no test sees files another one left in
// its own work member. The cases looped over inside one test do share it.
class HeadlessOptionsE2eTest : public ::testing::Test {
  protected:
    TempDirectory work{"tb-headless-options"};
};

TEST_F(HeadlessOptionsE2eTest, BadOptionsExitTwoWithOneLineAndNoRun) {
    // Some entries are wrong in themselves: an unknown option, one with its value left off, or a
    // well-formed value out of range, such as February 30. Others name host paths that cannot
    // serve, such as "/", a directory, as the keys file. "UP" before "--bogus" checks that options
    // are still recognised after a parameter.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"UP", "--bogus"},
        {"-x"},
        {"--keys"},
        {"--date", "1989-02-30"},
        {"--time", "25:00"},
        {"--adapter", "vga"},
        {"--locks", "X"},
        {"--fail", "0"},
        {"--fail", "2:x"},
        {"--memory", "lots"},
        {"--drive", "C"},
        {"--cwd", "Q:\\"},
        {"--screen", "/nonexistent-directory/screen.txt"},
        {"--drive", "C=/nonexistent-directory"},
        {"--keys-file", "/"},
    };
    for (const std::vector<std::string>& args : cases) {
        HeadlessResult result = RunHeadless(args, work.Path());
        std::string shown = args[0] + (args.size() > 1 ? " " + args[1] : "");
        EXPECT_EQ(result.ExitCode, 2) << shown << "\n" << result.Stderr;
        // Searching backwards from position 0 can match only at position 0, so this tests for a
        // prefix.
        EXPECT_EQ(result.Stderr.rfind("tbupgrade-headless: ", 0), 0u) << shown << "\n"
                                                                      << result.Stderr;
        EXPECT_TRUE(result.Stderr.ends_with("; see tbupgrade-headless --help\n")) << shown << "\n"
                                                                                  << result.Stderr;
        // The first newline must also be the last character. On empty text both sides would wrap
        // to the same value, so the two checks above are what rule that out.
        EXPECT_EQ(result.Stderr.find('\n'), result.Stderr.size() - 1) << shown << ": one line";
        EXPECT_TRUE(result.Screen.empty()) << shown;
        EXPECT_TRUE(result.Log.empty()) << shown;
    }
}

TEST_F(HeadlessOptionsE2eTest, ADriveThatIsNoDirectoryIsNamedWithItsPath) {
    std::ofstream(work / "plain.txt") << "x";
    // One path does not exist and the other is a regular file; both must get the same wording.
    const std::vector<std::string> cases = {"/nonexistent-directory", work / "plain.txt"};
    for (const std::string& dir : cases) {
        // Drive C is valid, so the message has to pick out the second mapping.
        HeadlessResult result =
            RunHeadless({"--drive", "C=" + work.Path(), "--drive", "D=" + dir}, work.Path());
        EXPECT_EQ(result.ExitCode, 2) << dir;
        EXPECT_NE(result.Stderr.find("drive D: is " + dir + ", which is no directory"),
                  std::string::npos)
            << result.Stderr;
    }
}

TEST_F(HeadlessOptionsE2eTest, AnOutputFileThatCannotBeWrittenIsNamedAndExitsTwo) {
    // /dev/full opens normally and fails on writing with "no space left", so this reaches the
    // write error and not the open error that a missing directory gives.
    if (!std::ifstream("/dev/full")) GTEST_SKIP() << "no /dev/full on this host";
    for (const std::string option : {"--screen", "--attrs", "--log"}) {
        HeadlessResult result = RunHeadless(
            {"--drive", "C=" + work.Path(), "--keys", "{Esc}", option, "/dev/full"}, work.Path());
        EXPECT_EQ(result.ExitCode, 2) << option << "\n" << result.Stderr;
        EXPECT_NE(result.Stderr.find("writing \"/dev/full\" failed"), std::string::npos)
            << option << "\n"
            << result.Stderr;
    }
}

TEST_F(HeadlessOptionsE2eTest, HelpAndVersionPrintOnStandardOutputAndExitZero) {
    struct Case {
        std::string Option;
        // Compared as a prefix of standard output. The newline in the version text makes the
        // number end there: "3.051" would not match.
        std::string Start;
    };
    const std::vector<Case> cases = {
        {"--help", "Usage: tbupgrade-headless [OPTION]... [--] [PARAMETER]..."},
        {"--version", "tbupgrade-headless 3.05\n"},
    };
    for (const Case& c : cases) {
        HeadlessResult result = RunHeadless({c.Option}, work.Path());
        EXPECT_EQ(result.ExitCode, 0) << c.Option;
        EXPECT_EQ(result.Stdout.rfind(c.Start, 0), 0u) << c.Option << "\n" << result.Stdout;
        EXPECT_EQ(result.Stderr, "") << c.Option;
        EXPECT_TRUE(result.Screen.empty()) << c.Option << ": no run";
    }
}

TEST_F(HeadlessOptionsE2eTest, UnknownKeyNameIsRefusedBeforeTheRun) {
    // The unknown name stands on the second line behind valid keys, so the whole file has to be
    // checked before any key is played.
    std::ofstream(work / "keys.txt") << "ab\n{Enter}{Bogus}\n";
    const std::vector<std::vector<std::string>> cases = {
        {"--drive", "C=" + work.Path(), "--keys", "abc{Bogus}"},
        {"--drive", "C=" + work.Path(), "--keys-file", work / "keys.txt"},
    };
    for (const std::vector<std::string>& args : cases) {
        HeadlessResult result = RunHeadless(args, work.Path());
        // args[3] is the key text or the key file's path, which tells the two cases apart.
        EXPECT_EQ(result.ExitCode, 2) << args[3];
        EXPECT_NE(result.Stderr.find("{Bogus}"), std::string::npos) << result.Stderr;
        EXPECT_TRUE(result.Screen.empty()) << "no screen: the run never started";
        EXPECT_TRUE(result.Log.empty());
    }
}

// Counts UTF-8 characters by skipping continuation bytes, whose top two bits are 10. For the bytes
// E2 95 90, only E2 counts, giving 1 where size() gives 3.
size_t CodePoints(const std::string& text) {
    size_t count = 0;
    for (char ch : text) count += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    return count;
}

TEST_F(HeadlessOptionsE2eTest, RunLeavesScreenAttributesAndLogInTheirFormats) {
    HeadlessResult result = RunHeadless(
        {"--drive", "C=" + work.Path(), "--cwd", "C:\\", "--date", "1989-12-21", "--time", "15:07"},
        work.Path());
    // An empty drive holds no TB.EXE: the run ends at once, not installed.
    ASSERT_EQ(result.ExitCode, 1) << result.Stderr;
    // Has to be fatal, since back() on an empty log is undefined.
    ASSERT_FALSE(result.Log.empty());
    EXPECT_EQ(result.Log.back(), "exit 1");
    ASSERT_EQ(result.Screen.size(), 25u);
    for (const std::string& line : result.Screen) EXPECT_EQ(CodePoints(line), 80u) << line;
    ASSERT_EQ(result.Attributes.size(), 25u);
    // Two uppercase hex digits for each of the 80 columns, so 160 characters a line.
    const std::regex attributeLine("([0-9A-F]{2}){80}");
    for (const std::string& line : result.Attributes) {
        EXPECT_TRUE(std::regex_match(line, attributeLine)) << line;
    }
    // regex_match needs the whole line to fit one alternative. The ".*" lets a file name hold
    // spaces, and the number after it may be negative: "file open A B -1" matches.
    const std::regex event("key \\S+|tone \\d+ \\d+|wait \\d+|file [a-z]+ .* -?\\d+|exit \\d+");
    for (const std::string& line : result.Log) EXPECT_TRUE(std::regex_match(line, event)) << line;
}

}  // namespace
}  // namespace tb::testing
