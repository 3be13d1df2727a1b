// The pop-up tools in a whole run, driven through tbupgrade-headless: the
// registers window of the amount entry where the configuration puts it,
// and, with --hot-keys, the calculator, help and printer set-up opened from
// the prompts without changing what the run converts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/data_set_fixture.h"
#include "tests/e2e/whole_data_set.h"

namespace tb::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t CalculatorCorner = 314;
constexpr std::size_t ColourTable = 273;

// count characters of a UTF-8 screen line from the 0-based column from.
std::string Columns(const std::string& line, std::size_t from, std::size_t count) {
    std::size_t at = 0;
    auto skip = [&line, &at] {
        ++at;
        while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) ++at;
    };
    for (std::size_t i = 0; i < from && at < line.size(); ++i) skip();
    const std::size_t start = at;
    for (std::size_t i = 0; i < count && at < line.size(); ++i) skip();
    return line.substr(start, at - start);
}

// The number of characters of a UTF-8 text.
std::size_t ColumnCount(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// The attribute of a 0-based cell, as two hex digits.
std::string AttrOf(const HeadlessResult& result, int row, int col) {
    return result.Attributes.at(row).substr(col * 2, 2);
}

class PopUpToolsE2eTest : public DataSetFixture {
  protected:
    std::string ConfigPath() const { return work / "TB/TB.CFG"; }

    // TB.CFG as a first run creates it, then with bytes put in at offsets.
    void PatchConfig(const std::map<std::size_t, std::string>& patches) {
        fs::remove(ConfigPath());
        HeadlessResult created = Run("{Esc}");
        ASSERT_EQ(created.ExitCode, 0) << created.Stderr;
        std::string config = ReadFile(ConfigPath());
        ASSERT_EQ(config.size(), 322u);
        for (const auto& [offset, bytes] : patches) config.replace(offset, bytes.size(), bytes);
        std::ofstream(ConfigPath(), std::ios::binary) << config;
    }

    // .HLP in the data directory, where both prompts run: topic 16, the
    // run's own, has one page in record 2.
    void WriteHelpFile() const {
        std::string file(128, '\0');
        file[2 * (16 - 1)] = 2;
        const std::string text =
            "Type the year\xFF\x02"
            "Esc\x01 leaves\xFF";
        std::string page = std::string(1, static_cast<char>(text.size())) + '\0' + '\1' + text;
        page.resize(64, '\0');
        std::ofstream(Data() + "/.HLP", std::ios::binary) << file + page;
    }

    // An earlier-version data set (by default the empty one) written
    // afresh, for a run that converts it.
    void FreshDataSet(const oldwriter::OldDataSet& set = {}) {
        fs::remove_all(Data());
        fs::create_directories(Year());
        Write(set);
    }

    // Every file of the data directory and the program directory.
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(work.Path())) {
            if (entry.is_regular_file()) {
                files[fs::relative(entry.path(), work.Path()).string()] =
                    ReadFile(entry.path().string());
            }
        }
        return files;
    }
};

TEST_F(PopUpToolsE2eTest, RegistersWindowStandsWhereTheConfigurationPutsIt) {
    struct Case {
        const char* Name;
        std::string Corner;  // the calculator's column and row in TB.CFG
        int FrameCol;        // 0-based screen column of the registers frame
        int FrameRow;
    };
    const Case cases[] = {
        {"default place", std::string("\x0F\x06", 2), 14, 6},
        {"moved calculator", std::string("\x28\x03", 2), 39, 3},
        // A damaged corner: the calculator is brought back into the work area.
        {"corner off the screen", std::string("\xFA\xFA", 2), 61, 7},
    };
    for (const Case& c : cases) {
        PatchConfig({{CalculatorCorner, c.Corner}, {ColourTable + 8, "\x4E"}});
        HeadlessResult result = Run("{Enter}R");
        ASSERT_EQ(result.ExitCode, 3) << c.Name << result.Stderr;
        EXPECT_EQ(Columns(result.Screen[c.FrameRow], c.FrameCol, 18), "╒══» registers «═╕")
            << c.Name;
        EXPECT_EQ(Columns(result.Screen[c.FrameRow + 1], c.FrameCol, 2), "│ ") << c.Name;
        EXPECT_EQ(Columns(result.Screen[c.FrameRow + 11], c.FrameCol, 18), "╘ Press Reg Numb ╛")
            << c.Name;
        EXPECT_EQ(AttrOf(result, c.FrameRow, c.FrameCol), "4E") << c.Name;
        EXPECT_EQ(AttrOf(result, c.FrameRow + 11, c.FrameCol + 17), "4E") << c.Name;
    }
}

TEST_F(PopUpToolsE2eTest, CalculatorAtTheFiscalYearPromptShowsItsTapeAndGivesTheScreenBack) {
    HeadlessResult open = Run("{Enter}{F10}5+3=", {"--hot-keys"});
    ASSERT_EQ(open.ExitCode, 3) << open.Stderr;
    // The calculator's default place: interior columns 15 to 32, rows 6 to 20.
    EXPECT_EQ(Columns(open.Screen[4], 13, 20), "╒══» CALCULATOR «══╕");
    std::vector<std::string> tape;
    for (int row = 5; row < 19; ++row) {
        std::string line = Columns(open.Screen[row], 15, 16);
        if (line.find_first_not_of(' ') != std::string::npos) tape.push_back(line);
    }
    EXPECT_EQ(tape, (std::vector<std::string>{"         5.00 + ", "         3.00 + ",
                                              "         8.00 = "}));

    HeadlessResult prompt = Run("{Enter}", {"--hot-keys"});
    HeadlessResult closed = Run("{Enter}{F10}5+3={Esc}", {"--hot-keys"});
    ASSERT_EQ(closed.ExitCode, 3) << closed.Stderr;
    EXPECT_EQ(closed.Screen, prompt.Screen);
    EXPECT_EQ(closed.Attributes, prompt.Attributes);
    EXPECT_EQ(Columns(closed.Screen[24], 0, 19), "Enter Fiscal Year: ");
}

// An amount too wide for its field: in the calculator "Overflow" fills the
// field's 13 columns, shifted as the decimals typed so far are, so that no
// digit of the display before it stays; the indicator follows. The
// whole-number field of the fiscal-year prompt shows the bare word.
TEST_F(PopUpToolsE2eTest, AnOverflowTakesTheWholeAmountField) {
    struct Case {
        const char* Keys;
        int Row;  // 1-based, where the field starts
        int Col;
        const char* Shown;  // the field and its indicator
    };
    const Case cases[] = {
        {"{F10}123456789", 20, 16, "   Overflow    "},
        {"{F10}123456789.1", 20, 16, " Overflow      "},
        {"{Enter}{F10}123456789", 20, 16, "   Overflow    "},
        {"{Enter}123456", 25, 21, "Overflow  "},
    };
    for (const Case& c : cases) {
        HeadlessResult result = Run(c.Keys, {"--hot-keys"});
        ASSERT_EQ(result.ExitCode, 3) << c.Keys << result.Stderr;
        const std::string shown = c.Shown;
        EXPECT_EQ(Columns(result.Screen[c.Row - 1], c.Col - 1, shown.size()), shown) << c.Keys;
        const std::string field = AttrOf(result, c.Row - 1, c.Col - 1);
        const std::size_t width = shown.size() - 2;
        for (std::size_t col = 0; col < width; ++col) {
            EXPECT_EQ(AttrOf(result, c.Row - 1, c.Col - 1 + static_cast<int>(col)), field)
                << c.Keys << " column " << c.Col + col;
        }
    }
}

TEST_F(PopUpToolsE2eTest, HelpAtAPromptShowsThePageOfTheRunsTopic) {
    WriteHelpFile();

    for (const char* keys : {"{F1}", "{Enter}{F1}"}) {
        HeadlessResult result = Run(keys, {"--hot-keys", "--log", work / "tools.log"});
        ASSERT_EQ(result.ExitCode, 3) << keys << result.Stderr;
        // The help window's default place: interior from column 11, row 6.
        EXPECT_EQ(Columns(result.Screen[4], 9, 33), "╒════════════════════════» HELP «") << keys;
        EXPECT_EQ(Columns(result.Screen[5], 10, 13), "Type the year") << keys;
        EXPECT_EQ(Columns(result.Screen[6], 10, 10), "Esc leaves") << keys;
        EXPECT_EQ(Columns(result.Screen[16], 62, 4), "End ") << keys;
        EXPECT_NE(ReadFile(work / "tools.log").find("file open .HLP 0"), std::string::npos);
    }

    // Without --hot-keys F1 is a key the prompt refuses.
    HeadlessResult plain = Run("{F1}", {"--log", work / "plain.log"});
    ASSERT_EQ(plain.ExitCode, 3) << plain.Stderr;
    EXPECT_EQ(ReadFile(work / "plain.log").find("file open .HLP"), std::string::npos);
}

TEST_F(PopUpToolsE2eTest, APrinterSetUpChangeIsSavedWhenTheRunCompletes) {
    Write({});
    // The form length, a field that no conversion brings over.
    HeadlessResult result = Run("{Enter}{S-F1}l72{Enter}{Esc}{Enter}", {"--hot-keys"});
    ASSERT_EQ(result.ExitCode, 0) << result.Stderr;
    EXPECT_EQ(result.Screen[23], Padded("Congratulations!   Upgrade completed."));
    EXPECT_EQ(ReadFile(ConfigPath()).substr(267, 2), std::string("\x48\x00", 2));
}

TEST_F(PopUpToolsE2eTest, TheToolsLeaveTheConversionAsItWas) {
    Write(WholeDataSet());
    HeadlessResult plain = Run();
    ASSERT_EQ(plain.ExitCode, 0) << plain.Stderr;
    const auto converted = Files();

    fs::remove_all(work / "DATA");
    fs::remove(ConfigPath());
    fs::create_directories(Year());
    Write(WholeDataSet());
    HeadlessResult withTools = Run("{Enter}{F10}5+3={Esc}{Enter}yy", {"--hot-keys"});
    ASSERT_EQ(withTools.ExitCode, 0) << withTools.Stderr;
    EXPECT_EQ(withTools.Screen[23], Padded("Congratulations!   Upgrade completed."));
    const auto again = Files();
    ASSERT_EQ(again.size(), converted.size());
    for (const auto& [name, bytes] : converted) {
        EXPECT_TRUE(again.count(name) == 1 && again.at(name) == bytes) << name;
    }
}

// Length bytes past their fields in TB.CFG, for every counted field: the
// screens are those of a full field, nothing overruns (the sanitizer build
// reports any), an unedited byte is saved as it was and an edited field is
// saved as the full field would be.
TEST_F(PopUpToolsE2eTest, DamagedLengthBytesInTheConfigurationStayInTheirFields) {
    struct Field {
        std::size_t Offset;
        std::string Letter;  // on the printer set-up form; empty: the data directory
        int Capacity;
        bool KeptByRun;  // no conversion of the empty data set replaces it
    };
    const Field fields[] = {
        {1, "", 67, false},   {69, "a", 31, false}, {101, "b", 31, false}, {133, "c", 31, true},
        {165, "d", 31, true}, {197, "e", 31, true}, {229, "f", 31, true},
    };
    for (const Field& field : fields) {
        std::string text;
        for (int i = 0; i < field.Capacity; ++i) text += static_cast<char>('A' + i % 26);
        // The data directory: the one the run is to use, blanks after it.
        if (field.Letter.empty()) text = "C:\\DATA\\" + std::string(field.Capacity - 8, ' ');
        const std::string open = field.Letter.empty() ? "" : "{Enter}{S-F1}" + field.Letter;
        const std::string unedited =
            field.Letter.empty() ? "{Enter}{Enter}" : open + "{Enter}{Esc}{Enter}";
        const std::string edited =
            field.Letter.empty() ? "{Enter}{Enter}" : open + "{C-End}{Enter}{Esc}{Enter}";
        struct Outcome {
            std::vector<std::string> Screen;
            std::string Unedited, Edited;
        };
        auto runWith = [&](int length) {
            Outcome outcome;
            const std::map<std::size_t, std::string> patch = {
                {field.Offset, std::string(1, static_cast<char>(length)) + text}};
            PatchConfig(patch);
            HeadlessResult shown = Run(open, {"--hot-keys"});
            EXPECT_EQ(shown.ExitCode, 3) << length << shown.Stderr;
            outcome.Screen = shown.Screen;
            for (auto [keys, saved] :
                 {std::pair{&unedited, &outcome.Unedited}, std::pair{&edited, &outcome.Edited}}) {
                PatchConfig(patch);
                FreshDataSet();
                HeadlessResult run = Run(*keys, {"--hot-keys"});
                EXPECT_EQ(run.ExitCode, 0) << length << *keys << run.Stderr;
                *saved = ReadFile(ConfigPath());
            }
            return outcome;
        };
        const Outcome full = runWith(field.Capacity);
        for (int length : {field.Capacity + 1, 200, 255}) {
            SCOPED_TRACE("offset " + std::to_string(field.Offset) + " length " +
                         std::to_string(length));
            const Outcome damaged = runWith(length);
            EXPECT_EQ(damaged.Screen, full.Screen);
            std::string expected = full.Unedited;
            if (field.KeptByRun) expected[field.Offset] = static_cast<char>(length);
            EXPECT_EQ(damaged.Unedited, expected);
            EXPECT_EQ(damaged.Edited, full.Edited);
        }
    }
}

// With Scroll Lock on, the digits typed at the fiscal-year prompt are the
// year, though the hot-key reader reads 8, 2, 4 and 6 as arrows.
TEST_F(PopUpToolsE2eTest, ScrollLockKeepsTheDigitsOfTheFiscalYear) {
    Write({});
    fs::rename(Year(), Data() + "/1988");
    HeadlessResult typing = Run("{Enter}1988", {"--locks", "S", "--hot-keys"});
    ASSERT_EQ(typing.ExitCode, 3) << typing.Stderr;
    EXPECT_EQ(Columns(typing.Screen[24], 0, 25), "Enter Fiscal Year:   1988");
    HeadlessResult run = Run("{Enter}1988{Enter}", {"--locks", "S", "--hot-keys"});
    ASSERT_EQ(run.ExitCode, 0) << run.Stderr;
    EXPECT_EQ(run.Screen[23], Padded("Congratulations!   Upgrade completed."));
    EXPECT_EQ(ReadFile(Data() + "/1988/CONTROL.FIL").size(), 46u);
}

// Corners of TB.CFG that would put a pop-up window over the status line:
// the window opens whole within rows 1 to 22, the status and message lines
// stay as without it, and the corner as moved is what the run saves. The
// default corners are saved as they are.
TEST_F(PopUpToolsE2eTest, PopUpWindowsStayWithinTheWorkArea) {
    constexpr std::size_t CalendarCorner = 320;
    constexpr std::size_t HelpCorner = 312;
    struct Case {
        const char* Name;
        std::size_t Offset;
        std::string Corner;
        std::string Keys;  // opens the tool at the fiscal-year prompt
        std::string TopFrame;
        int Rows;  // with its frame
        std::string Saved;
    };
    const Case cases[] = {
        {"calendar at 60,20", CalendarCorner, "\x3C\x14", "{Enter}{F9}",
         "╒════════════════════════════╕", 12, "\x34\x0C"},
        {"calculator at row 10", CalculatorCorner, "\x0F\x0A", "{Enter}{F10}",
         "╒══» CALCULATOR «══╕", 17, "\x0F\x07"},
        {"help at row 14", HelpCorner, "\x0B\x0E", "{Enter}{F1}",
         "╒════════════════════════» HELP «", 13, "\x0B\x0B"},
    };
    auto completedRun = [this] {
        FreshDataSet();
        const HeadlessResult run = Run("{Enter}{Enter}");
        EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
        EXPECT_EQ(run.Screen[23], Padded("Congratulations!   Upgrade completed."));
    };
    fs::remove(ConfigPath());
    completedRun();
    const std::string defaults = ReadFile(ConfigPath());
    // Windows 12, 2, 3, 20, 21 and 5 at their default corners.
    EXPECT_EQ(defaults.substr(310, 12), "\x02\x02\x0B\x06\x0F\x06\x1D\x05\x0F\x0E\x30\x02");
    completedRun();
    EXPECT_EQ(ReadFile(ConfigPath()), defaults) << "the default corners are kept";

    const HeadlessResult prompt = Run("{Enter}", {"--hot-keys"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PatchConfig({{c.Offset, c.Corner}});
        WriteHelpFile();
        const HeadlessResult open = Run(c.Keys, {"--hot-keys"});
        ASSERT_EQ(open.ExitCode, 3) << open.Stderr;
        // The status line shows the tool's topic title; its lock
        // indicators and clock stay, and so do the message lines.
        EXPECT_EQ(Columns(open.Screen[22], 17, 63), Columns(prompt.Screen[22], 17, 63));
        EXPECT_EQ(open.Screen[23], prompt.Screen[23]);
        EXPECT_EQ(open.Screen[24], prompt.Screen[24]);
        // The frame from its top row down to its bottom corner, whole.
        int top = -1;
        std::size_t col = 0;
        for (int row = 0; row < 22 && top < 0; ++row) {
            for (std::size_t at = 0; at < 80 && top < 0; ++at) {
                if (Columns(open.Screen[row], at, 1) == "╒" &&
                    Columns(open.Screen[row], at, ColumnCount(c.TopFrame)) == c.TopFrame) {
                    top = row;
                    col = at;
                }
            }
        }
        ASSERT_GE(top, 0);
        const int bottom = top + c.Rows - 1;
        ASSERT_LT(bottom, 22) << "the frame reaches the status line";
        EXPECT_EQ(Columns(open.Screen[bottom], col, 1), "╘");

        PatchConfig({{c.Offset, c.Corner}});
        completedRun();
        std::string expected = defaults;
        expected.replace(c.Offset, 2, c.Saved);
        EXPECT_EQ(ReadFile(ConfigPath()), expected);
    }
}

// Where --hot-keys serves the tools: the field prompts and the question
// that offers to create the data directory do, the questions before the
// phone directory and reminder conversions read plain keys.
TEST_F(PopUpToolsE2eTest, HotKeysAreServedAtTheFieldPromptsAndNotAtTheConversionQuestions) {
    const struct {
        const char* Name;
        std::string Keys;
        bool Opens;
    } cases[] = {
        {"data directory prompt", "{F10}", true},
        {"fiscal-year prompt", "{Enter}{F10}", true},
        {"create question", "{Home}{C-End}C:\\NEW{Enter}{F10}", true},
        {"phone directory question", "{Enter}{Enter}{F10}", false},
        {"reminder question", "{Enter}{Enter}y{F10}", false},
    };
    for (const auto& c : cases) {
        // The conversions before the questions have run: a fresh data set.
        FreshDataSet(WholeDataSet());
        const HeadlessResult result = Run(c.Keys, {"--hot-keys"});
        ASSERT_EQ(result.ExitCode, 3) << c.Name << result.Stderr;
        bool shown = false;
        for (const std::string& row : result.Screen)
            shown |= row.find("CALCULATOR") != std::string::npos;
        EXPECT_EQ(shown, c.Opens) << c.Name;
    }
}

}  // namespace
}  // namespace tb::testing
