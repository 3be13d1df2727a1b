// The whole run as a user sees it, driven through tbupgrade-headless: the
// program home, TB.CFG, the banner, both prompts and the completion message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "oldwriter/old_data_set_writer.h"
#include "tests/e2e/headless_runner.h"

namespace tb::testing {
namespace {

namespace fs = std::filesystem;

const std::string Title = "════════════ UPGRADE ═════════════";
const std::string Completion1 = "Congratulations!   Upgrade completed.";
const std::string Completion2 = "You may start to enjoy Tallybook Version 3";

// A file that cannot be opened reads as an empty string, so a missing TB.CFG shows up as a size
// mismatch, or as std::out_of_range from a later substr at offset 1.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Fills text to the 80 columns of a screen row. The size is counted in bytes, so text must be
// ASCII and at most 80 long: a longer one would wrap the unsigned subtraction and make std::string
// throw. This is why the row with Title, whose line characters take three bytes each, is padded by
// hand.
std::string Padded(const std::string& text) {
    return text + std::string(80 - text.size(), ' ');
}

// A drive C: holding a program directory C:\TB with TB.EXE, and a data
// directory C:\DATA with the fiscal-year directory 1989 holding an empty
// earlier-version data set.
class UpgradeRunE2eTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(work / "TB");
        fs::create_directories(work / "DATA/1989");
        // The temporary stream closes at the end of the statement, so the file is complete on disk
        // before a run looks for it.
        std::ofstream(work / "TB/TB.EXE") << "stand-in";
        // An earlier-version data set with nothing in it, so that a run
        // converts without questions.
        std::string error;
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // half-built drive.
        ASSERT_TRUE(oldwriter::WriteOldDataSet({}, work / "DATA", work / "DATA/1989", error))
            << error;
    }

    HeadlessResult Run(const std::string& keys, std::vector<std::string> extra = {}) {
        // The date fits the data set: the year prompt offers 1989, which is the directory made in
        // SetUp, so a plain {Enter} there is enough to go on.
        std::vector<std::string> args = {
            "--drive",    "C=" + work.Path(), "--cwd", "C:\\TB", "--date",
            "1989-12-21", "--time",           "15:07", "--keys", keys};
        // Extra options go last, so a test can give an option again, as the PATH and TB test does
        // with --cwd, and have the later value count.
        args.insert(args.end(), extra.begin(), extra.end());
        return RunHeadless(args, work.Path());
    }

    std::string Config() const { return ReadFile(work / "TB/TB.CFG"); }
    // The keys that replace the offered data directory with C:\DATA.
    static std::string DataDirectoryKeys() { return "{Home}{C-End}c:\\data{Enter}"; }

    // GoogleTest constructs a new fixture for each test, so tests do not see each other's drive.
    TempDirectory work{"tb-upgrade-run"};
};

TEST_F(UpgradeRunE2eTest, FirstRunShowsTheScreenAndSavesTheConfiguration) {
    HeadlessResult result = Run(DataDirectoryKeys() + "{Enter}", {"--adapter", "mono"});
    ASSERT_EQ(result.ExitCode, 0) << result.Stderr;
    ASSERT_EQ(result.Screen.size(), 25u);
    std::string topBorder = "╔";
    for (int i = 0; i < 32; ++i) topBorder += "═";
    // Offsets are bytes, not columns. The 22 columns before the box are one byte each, while a
    // border character takes three: the corner and 32 lines make 99 bytes, and the closing corner
    // brings the compared piece to 102.
    EXPECT_EQ(result.Screen[4].substr(22, topBorder.size() + 3), topBorder + "╗");
    EXPECT_NE(result.Screen[5].find("T A L L Y B O O K"), std::string::npos);
    EXPECT_EQ(result.Screen[13].substr(22, 3), "╚");
    EXPECT_NE(result.Screen[16].find("B A S I C"), std::string::npos);
    // The title is 34 columns wide, so 22 spaces before it and 24 after fill the row of 80.
    EXPECT_EQ(result.Screen[19], std::string(22, ' ') + Title + std::string(24, ' '));
    EXPECT_NE(result.Screen[22].find("Thu 21/Dec/89  3:07pm"), std::string::npos);
    EXPECT_EQ(result.Screen[23], Padded(Completion1));
    EXPECT_EQ(result.Screen[24], Padded(Completion2));
    ASSERT_FALSE(result.Log.empty());
    EXPECT_EQ(result.Log.back(), "exit 0");

    std::string config = Config();
    ASSERT_EQ(config.size(), 322u);
    // The directory is stored as a length byte and then its characters: 8 for C:\DATA\. The
    // literal is split because a hex escape takes every hex digit that follows, and the C would be
    // read as part of \x08.
    EXPECT_EQ(config.substr(1, 9), std::string("\x08") + "C:\\DATA\\");
    // The same layout with a length of 31 (0x1F): four characters of LPT1 and 27 spaces, 32 bytes
    // with the length.
    EXPECT_EQ(config.substr(69, 32), std::string("\x1F") + "LPT1" + std::string(27, ' '));
}

TEST_F(UpgradeRunE2eTest, PromptsOfferTheCurrentDirectoryAndTodaysYear) {
    // Out of keys at the data directory prompt, then at the fiscal year.
    HeadlessResult first = Run("");
    EXPECT_EQ(first.ExitCode, 3);
    EXPECT_EQ(first.Screen[23].substr(0, 67),
              "Enter drive and directory path where the data files are going to be");
    // The space after the backslash is compared too, which shows that the offered path ends there.
    EXPECT_EQ(first.Screen[24].substr(0, 7), "C:\\TB\\ ");
    HeadlessResult second = Run(DataDirectoryKeys());
    EXPECT_EQ(second.ExitCode, 3);
    EXPECT_EQ(second.Screen[24].substr(0, 19), "Enter Fiscal Year: ");
    EXPECT_NE(second.Screen[24].find("1989"), std::string::npos);
}

TEST_F(UpgradeRunE2eTest, StatusLineTakesTheConfiguredLineColour) {
    constexpr size_t ColourTable = 273;
    constexpr size_t LineColourEntry = 4;
    std::string tables[2];
    int i = 0;
    for (const char* adapter : {"mono", "ega"}) {
        // Without this the second adapter would start with the TB.CFG the first one saved, and the
        // two tables could not be told apart by adapter.
        fs::remove(work / "TB/TB.CFG");
        HeadlessResult result = Run(DataDirectoryKeys() + "{Enter}", {"--adapter", adapter});
        ASSERT_EQ(result.ExitCode, 0) << adapter << result.Stderr;
        tables[i] = Config().substr(ColourTable, 37);
        char expected[3];
        // Attributes are compared as two hex digits a cell, so the first two characters are the
        // leftmost cell of the status line. The cast keeps a byte of 0x80 or more from being
        // sign-extended, which would print more than two digits.
        std::snprintf(expected, sizeof expected, "%02X",
                      static_cast<unsigned char>(tables[i][LineColourEntry]));
        EXPECT_EQ(result.Attributes[22].substr(0, 2), expected) << adapter;
        EXPECT_EQ(result.Screen[22].substr(0, 3), "═") << adapter;
        ++i;
    }
    EXPECT_NE(tables[0], tables[1]) << "the adapter chooses the colour table";
}

TEST_F(UpgradeRunE2eTest, MissingProgramHomeEndsBeforeAnyFileWithStatusOneAndItsSearch) {
    fs::remove(work / "TB/TB.EXE");
    HeadlessResult result = Run("");
    ASSERT_EQ(result.ExitCode, 1) << result.Stderr;
    EXPECT_NE(
        result.Stderr.find("tbupgrade-headless: no TB.EXE in the current directory C:\\TB, in "
                           "the directories of PATH (unset) or of TB (unset), with "
                           "the drives C=" +
                           work.Path() + " (--drive)\n"),
        std::string::npos)
        << result.Stderr;
    EXPECT_EQ(result.Screen[23],
              Padded("TB file(s) not found.    Please, follow installation procedure"));
    EXPECT_FALSE(fs::exists(work / "TB/TB.CFG"));
    for (const std::string& event : result.Log) {
        // rfind with position 0 matches only at the start, so this fails for an event that begins
        // with "file ".
        EXPECT_NE(event.rfind("file ", 0), 0u) << event;
    }
}

TEST_F(UpgradeRunE2eTest, ProgramHomeFoundThroughPathAndTb) {
    // Three ways to reach C:\TB: a later PATH entry with a trailing backslash, TB when PATH has no
    // match, and TB written with a forward slash and no drive.
    const std::vector<std::vector<std::string>> cases = {
        {"--env", "PATH=C:\\NOWHERE;C:\\TB\\"},
        {"--env", "PATH=C:\\NOWHERE", "--env", "TB=C:\\TB"},
        {"--env", "TB=/TB"},
    };
    for (const std::vector<std::string>& env : cases) {
        std::vector<std::string> extra = env;
        // Starting in C:\DATA, which holds no TB.EXE, forces the search past the current
        // directory. It also makes C:\DATA the offered data directory, so two {Enter} keys finish
        // the run.
        extra.insert(extra.end(), {"--cwd", "C:\\DATA"});
        HeadlessResult result = Run("{Enter}{Enter}", extra);
        ASSERT_EQ(result.ExitCode, 0) << env.back() << result.Stderr;
        EXPECT_TRUE(fs::exists(work / "TB/TB.CFG")) << env.back();
        EXPECT_EQ(Config().substr(1, 9), std::string("\x08") + "C:\\DATA\\") << env.back();
        fs::remove(work / "TB/TB.CFG");
    }
}

TEST_F(UpgradeRunE2eTest, ARelativeDataDirectoryIsKeptAsAFullPath) {
    HeadlessResult result = Run("{Home}{C-End}..\\data{Enter}{Enter}");
    ASSERT_EQ(result.ExitCode, 0) << result.Stderr;
    EXPECT_EQ(result.Screen[23], Padded(Completion1));
    EXPECT_EQ(Config().substr(1, 9), std::string("\x08") + "C:\\DATA\\");
}

TEST_F(UpgradeRunE2eTest, DataDirectoryIsCreatedOnYes) {
    HeadlessResult result = Run("{Home}{C-End}c:\\newdata{Enter}y{Enter}");
    // C:\NEWDATA has no 1989: the year prompt shows the error and waits.
    EXPECT_EQ(result.ExitCode, 3);
    // The name was typed in lower case, but the directory made on the host is in upper case.
    EXPECT_TRUE(fs::is_directory(work / "NEWDATA"));
    EXPECT_EQ(result.Screen[23], Padded("Path not found."));
    EXPECT_EQ(result.Screen[24], Padded("Press Any Key to Continue"));
}

TEST_F(UpgradeRunE2eTest, EscAtTheDataDirectoryLeavesTheConfigurationAsCreated) {
    // The second key list gets as far as the question whether to create the directory and leaves
    // there, so NEWDATA must not appear.
    for (const char* keys : {"{Esc}", "{Home}{C-End}c:\\newdata{Enter}{Esc}"}) {
        fs::remove(work / "TB/TB.CFG");
        HeadlessResult result = Run(keys);
        ASSERT_EQ(result.ExitCode, 0) << keys << result.Stderr;
        EXPECT_EQ(Config().substr(1, 7), std::string("\x06") + "C:\\TB\\") << keys;
        EXPECT_FALSE(fs::exists(work / "NEWDATA"));
        EXPECT_NE(result.Screen[23], Padded(Completion1));
    }
}

TEST_F(UpgradeRunE2eTest, FiscalYearAsksAgainUntilItsDirectoryExists) {
    HeadlessResult missing = Run(DataDirectoryKeys() + "{BS}{BS}90{Enter}");
    EXPECT_EQ(missing.ExitCode, 3);
    EXPECT_EQ(missing.Screen[23], Padded("Path not found."));
    EXPECT_EQ(missing.Screen[24], Padded("Press Any Key to Continue"));

    // The x answers "Press Any Key" and is not part of the year. The prompt then still holds 1990,
    // and two {BS} and 89 turn it back into 1989.
    HeadlessResult again = Run(DataDirectoryKeys() + "{BS}{BS}90{Enter}x{BS}{BS}89{Enter}");
    ASSERT_EQ(again.ExitCode, 0) << again.Stderr;
    EXPECT_EQ(again.Screen[23], Padded(Completion1));

    HeadlessResult fiveDigits = Run(DataDirectoryKeys() + "19890{Enter}");
    EXPECT_EQ(fiveDigits.ExitCode, 3);
    EXPECT_EQ(fiveDigits.Screen[23], Padded("Path not found."));
    // A year of five digits reaches the directory change as ****. The 3 in this event is the
    // result of that change, separate from the runner's exit code 3.
    EXPECT_NE(std::find(fiveDigits.Log.begin(), fiveDigits.Log.end(), "file chdir **** 3"),
              fiveDigits.Log.end());
}

TEST_F(UpgradeRunE2eTest, EscAtTheFiscalYearEndsEvenWhenTheDirectoryExists) {
    HeadlessResult result = Run(DataDirectoryKeys() + "{Esc}");
    ASSERT_EQ(result.ExitCode, 0) << result.Stderr;
    EXPECT_NE(std::find(result.Log.begin(), result.Log.end(), "file chdir 1989 0"),
              result.Log.end());
    EXPECT_NE(result.Screen[23], Padded(Completion1));
    EXPECT_EQ(Config().substr(1, 7), std::string("\x06") + "C:\\TB\\") << "not saved";
}

TEST_F(UpgradeRunE2eTest, ConfigurationOfOneHundredBytesLoadsItsFirstBytes) {
    std::string config(100, '\0');
    config[1] = 8;
    // Eight bytes replace eight, so the file stays at 100 bytes, with the length at offset 1 and
    // the path at 2 to 9. The run then offers this directory, and {Enter} accepts it.
    config.replace(2, 8, "C:\\DATA\\");
    std::ofstream(work / "TB/TB.CFG", std::ios::binary) << config;
    HeadlessResult result = Run("{Enter}{Enter}");
    ASSERT_EQ(result.ExitCode, 0) << result.Stderr;
    EXPECT_EQ(result.Screen[23], Padded(Completion1));
    std::string saved = Config();
    ASSERT_EQ(saved.size(), 322u);
    EXPECT_EQ(saved.substr(0, 10), config.substr(0, 10));
}

TEST_F(UpgradeRunE2eTest, ConfigurationOfAnyContentLoadsWithoutACrash) {
    std::string garbage;
    // As 37 is odd, the first 256 steps give every byte value once (11, 48, 85 and so on), and the
    // content is the same in each run of the test.
    for (int i = 0; i < 400; ++i) garbage += static_cast<char>((i * 37 + 11) % 256);
    for (const std::string& content : {std::string(400, '\xFF'), garbage, std::string(1, '\x7F')}) {
        std::ofstream(work / "TB/TB.CFG", std::ios::binary) << content;
        HeadlessResult result = Run(DataDirectoryKeys() + "{Enter}");
        EXPECT_TRUE(result.ExitCode == 0 || result.ExitCode == 3) << result.Stderr;
        EXPECT_EQ(result.Screen.size(), 25u);
    }
}

// TB.CFG is opened twice and only the second open is checked: a failure
// that lasts ends the run, one of the first open alone is passed over.
TEST_F(UpgradeRunE2eTest, OnlyTheSecondOpenOfTheConfigurationIsChecked) {
    struct Case {
        const char* What;
        bool Directory;  // TB.CFG a directory, else a file of an earlier run
        std::vector<std::string> Options;
        std::vector<std::string> Opens;  // the log's opens of TB.CFG
        int ExitCode;
        std::string Line1;
        std::string Line2;
    };
    // The expected opens are the result codes in log order: "5", "5" is a failure that lasts, "5",
    // "0" one that is gone at the second open.
    const Case cases[] = {
        {"TB.CFG a directory",
         true,
         {},
         {"5", "5"},
         1,
         "Error on File: C:\\TB\\TB.CFG",
         "File Access denied."},
        {"the first open fails", false, {"--fail", "1:5"}, {"5", "0"}, 0, Completion1, Completion2},
    };
    for (const Case& c : cases) {
        // The earlier case may have left a directory here, and remove_all clears that as well as a
        // file.
        fs::remove_all(work / "TB/TB.CFG");
        if (c.Directory) {
            fs::create_directories(work / "TB/TB.CFG");
        } else {
            // A run ended by {Esc} still creates TB.CFG, which gives this case its file of an
            // earlier run.
            ASSERT_EQ(Run("{Esc}").ExitCode, 0);
        }
        HeadlessResult result = Run(DataDirectoryKeys() + "{Enter}", c.Options);
        ASSERT_EQ(result.ExitCode, c.ExitCode) << c.What << result.Stderr;
        std::vector<std::string> opens;
        for (const std::string& event : result.Log) {
            // The prefix is 23 characters long, so what remains is the result code alone.
            if (event.rfind("file open C:\\TB\\TB.CFG ", 0) == 0) opens.push_back(event.substr(23));
        }
        EXPECT_EQ(opens, c.Opens) << c.What;
        EXPECT_EQ(result.Screen[23], Padded(c.Line1)) << c.What;
        EXPECT_EQ(result.Screen[24], Padded(c.Line2)) << c.What;
        // The completed run saves the data directory typed at its prompt.
        if (!c.Directory) {
            EXPECT_EQ(Config().substr(1, 9), std::string("\x08") + "C:\\DATA\\") << c.What;
        }
    }
}

TEST_F(UpgradeRunE2eTest, ReturnsToTheStartingDirectoryAtTheEnd) {
    HeadlessResult result = Run(DataDirectoryKeys() + "{Enter}");
    ASSERT_EQ(result.ExitCode, 0) << result.Stderr;
    // Keeps the index below from wrapping around on a log with fewer than two events. The last
    // event is the exit, so the directory change is the one before it.
    ASSERT_GE(result.Log.size(), 2u);
    EXPECT_EQ(result.Log[result.Log.size() - 2], "file chdir C:\\TB 0");
}

}  // namespace
}  // namespace tb::testing
