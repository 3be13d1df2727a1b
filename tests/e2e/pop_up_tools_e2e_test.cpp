// The pop-up tools in a whole run, driven through tbupgrade-headless: the
// registers window of the amount entry where the configuration puts it,
// and, with --hot-keys, the calculator, help and printer set-up opened from
// the prompts without changing what the run converts.
#include <gtest/gtest.h>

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
        // A damaged corner: the calculator is brought back onto the screen.
        {"corner off the screen", std::string("\xFA\xFA", 2), 61, 10},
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

TEST_F(PopUpToolsE2eTest, HelpAtAPromptShowsThePageOfTheRunsTopic) {
    // .HLP in the data directory, where both prompts run: topic 16, the
    // run's own, has one page in record 2.
    std::string file(128, '\0');
    file[2 * (16 - 1)] = 2;
    const std::string text =
        "Type the year\xFF\x02"
        "Esc\x01 leaves\xFF";
    std::string page = std::string(1, static_cast<char>(text.size())) + '\0' + '\1' + text;
    page.resize(64, '\0');
    std::ofstream(Data() + "/.HLP", std::ios::binary) << file + page;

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

}  // namespace
}  // namespace tb::testing
