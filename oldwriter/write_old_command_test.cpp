/*
 * Calls RunWriteOld in the test process, with string streams for the terminal and a temporary
 * directory for the files, and checks status, messages and the bytes on disk. The fixture writes a
 * description and runs the command; the tests then compare file sizes or contents with the record
 * layouts. The sample's test goes furthest: it decodes the account records and puts the printed
 * command back together from its lines.
 */
#include "oldwriter/write_old_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_directory.h"
#include "support/written_files.h"

namespace tb::oldwriter {
namespace {

using testing::FileBytes;
using testing::Hex;

// GoogleTest builds a new fixture object for each test, so no output or description text carries
// over from one to the next.
class WriteOldCommandTest : public ::testing::Test {
  protected:
    int Run(const std::vector<std::string>& args, const std::string& input = "") {
        std::istringstream in(input);
        // Emptied before every run, so a test that runs the command several times compares only
        // the last run's messages.
        out.str("");
        err.str("");
        return RunWriteOld(args, in, out, err);
    }

    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the command reads it.
    void Describe(const std::string& text) { std::ofstream(dir / "set.txt") << text; }

    tb::testing::TempDirectory dir{"tbwrite"};
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(WriteOldCommandTest, BadArgumentsGiveOneLineAndStatus2) {
    // "--sample a b" and "--help data year" have the three words of a valid call, so only the
    // check for a leading "--" refuses them. The other rows fit no accepted pairing of count and
    // first word.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"set.txt"},
        {"set.txt", "data"},
        {"--sample"},
        {"--sample", "a", "b"},
        {"set.txt", "data", "year", "more"},
        {"--help", "data", "year"},
        {"--program-dir", "tb", "set.txt", "data"},
        {"--bogus", "set.txt", "data", "year"},
    };
    for (const std::vector<std::string>& args : bad) {
        EXPECT_EQ(Run(args), WriteOldBadUsage) << args.size();
        EXPECT_EQ(err.str(),
                  "tbwrite-old: expected DESCRIPTION-FILE DATA-DIR FISCAL-YEAR-DIR or --sample "
                  "DIR; see tbwrite-old --help\n");
    }
}

TEST_F(WriteOldCommandTest, WritesTheDescribedDataSet) {
    Describe("account 3 checking Household 1.00\nentry 3 0 Rent 5 0 1 1\nreminder 0 0 Gifts\n");
    ASSERT_EQ(Run({dir / "set.txt", dir / "data", dir / "data/1989"}), 0) << err.str();
    // One entry makes 65 bytes; four header records and one account make 5 * 65 = 325; the
    // reminder header and one reminder make 2 * 68 = 136.
    EXPECT_EQ(FileBytes(dir / "data/1989/ACCOUNT.003").size(), 65u);
    EXPECT_EQ(FileBytes(dir / "data/1989/CONTROL.FIL").size(), 5u * 65);
    EXPECT_EQ(FileBytes(dir / "data/TB.RMD").size(), 2u * 68);
    EXPECT_EQ(out.str(), "");
}

// A fiscal year without "/" is a directory inside the data directory; the
// program directory is written beside when asked for.
TEST_F(WriteOldCommandTest, PlacesTheFiscalYearAndTheProgramDirectory) {
    Describe("raw Bills.Fil 0300\n");
    ASSERT_EQ(Run({"--program-dir", dir / "w/TB", dir / "set.txt", dir / "w/DATA", "1990"}), 0)
        << err.str();
    // A raw file keeps the spelling it is given, hence Bills.Fil and not BILLS.FIL. Its two bytes
    // stand in place of the writer's own file, which would hold at least a 55-byte header record.
    EXPECT_EQ(FileBytes(dir / "w/DATA/1990/Bills.Fil"), Hex("0300"));
    EXPECT_FALSE(std::filesystem::exists("1990")) << "not in the current directory";
    EXPECT_FALSE(FileBytes(dir / "w/TB/TB.EXE").empty());
}

TEST_F(WriteOldCommandTest, ReadsTheDescriptionFromStandardInputForADash) {
    // The joined path holds a "/", so the year directory lies beside data and not inside it.
    ASSERT_EQ(Run({"-", dir / "data", dir / "year"}, "raw Bills.Fil 0300\n"), 0) << err.str();
    EXPECT_EQ(FileBytes(dir / "year/Bills.Fil"), Hex("0300"));
}

TEST_F(WriteOldCommandTest, AFaultNamesTheFileAndLineAndGivesStatus1) {
    Describe("account 3 checking Household 1.00\n\nentry 4 0 Rent 5 0 1 1\n");
    EXPECT_EQ(Run({dir / "set.txt", dir / "data", dir / "year"}), WriteOldFailed);
    EXPECT_EQ(err.str(), "tbwrite-old: " + dir / "set.txt" +
                             ": line 3: entry: no account above has the file number 4\n");
    // Parsing fails before the writer is called, so not even the directory is made.
    EXPECT_FALSE(std::filesystem::exists(dir / "data"));

    EXPECT_EQ(Run({dir / "missing.txt", dir / "data", dir / "year"}), WriteOldFailed);
    EXPECT_EQ(err.str(), "tbwrite-old: cannot read " + dir / "missing.txt" + "\n");
}

// Reads the account records of a CONTROL.FIL: (file number, type, record count).
std::vector<std::vector<int>> Accounts(const std::vector<uint8_t>& control) {
    std::vector<std::vector<int>> accounts;
    // Starts at byte 260, behind the four header records; an incomplete record at the end is left
    // out.
    for (std::size_t at = 4 * 65; at + 65 <= control.size(); at += 65) {
        // The name takes 21 bytes with its length byte and the number 17, which puts the file
        // number at 38. The count at 42 has its low byte first: 2C 01 is 0x012C, or 300.
        accounts.push_back(
            {control[at + 38], control[at + 44], control[at + 42] | control[at + 43] << 8});
    }
    return accounts;
}

TEST_F(WriteOldCommandTest, TheSampleIsACompleteDataSetAndSaysWhatToType) {
    ASSERT_EQ(Run({"--sample", dir / "sample"}), 0) << err.str();
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "sample/TB/TB.EXE"));
    for (const char* name : {"TB.PH1", "TB.PH2", "TB.RMD"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(dir / "sample/DATA/" + name)) << name;
    }
    const std::string year = dir / "sample/DATA/1989/";
    for (const char* name : {"CODES.FIL", "SUMMARY.FIL", "BILLS.FIL"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(year + name)) << name;
    }
    // Two accounts of each type, each with a register of as many entries as
    // its record says.
    const std::vector<uint8_t> control = FileBytes(year + "CONTROL.FIL");
    const std::vector<std::vector<int>> accounts = Accounts(control);
    ASSERT_EQ(accounts.size(), 8u);
    // The low byte of the record total: 4 header records + 8 accounts = 12. It lies at 59, after 4
    // bytes of version and port, 41 of printer text, 4 single bytes and two 5-byte dates.
    EXPECT_EQ(control[59], 12);
    // A multiset keeps duplicates, so a type that occurs only once is noticed; a plain set would
    // hide it.
    std::multiset<int> types;
    for (const std::vector<int>& account : accounts) {
        types.insert(account[1]);
        // The two fixed zeros give a three-digit extension only for file numbers 1 to 9.
        const std::string name = "ACCOUNT.00" + std::to_string(account[0]);
        EXPECT_EQ(FileBytes(year + name).size(), static_cast<std::size_t>(account[2]) * 65) << name;
    }
    EXPECT_EQ(types, (std::multiset<int>{0, 0, 1, 1, 2, 2, 3, 3}));
    // A sub-category of code 1 comes after the main category 3.
    const std::vector<uint8_t> codes = FileBytes(year + "CODES.FIL");
    // Record 0 is the header, so record 5 is the fifth category. The two bytes compared are its
    // kind and its code: 00 03 is main category 3, and 01 01 in the next record is a sub-category
    // of code 1.
    EXPECT_EQ(std::vector<uint8_t>(codes.begin() + 5 * 26, codes.begin() + 5 * 26 + 2),
              Hex("0003"));
    EXPECT_EQ(std::vector<uint8_t>(codes.begin() + 6 * 26, codes.begin() + 6 * 26 + 2),
              Hex("0101"));

    const std::string said = out.str();
    const std::string root = std::filesystem::path(dir / "sample").lexically_normal().string();
    // The command to convert, its lines joined as the shell joins them.
    const std::string intro = "To convert it:\n";
    size_t at = said.find(intro);
    ASSERT_NE(at, std::string::npos) << said;
    std::string command;
    // Takes the indented lines after the intro. A line ending in " \" loses those two characters
    // and is joined to the next with one blank, so "  a \" and "    b" give "a b"; the first line
    // without the backslash ends the command.
    for (at += intro.size(); said.compare(at, 2, "  ") == 0;) {
        const size_t end = said.find('\n', at);
        std::string line = said.substr(at, end - at);
        line.erase(0, line.find_first_not_of(' '));
        const bool continued = line.ends_with(" \\");
        command += (command.empty() ? "" : " ") + line.substr(0, line.size() - (continued ? 2 : 0));
        at = end + 1;
        if (!continued) break;
    }
    // The paths are compared bare, so the temporary directory's path must be one that needs no
    // shell quoting.
    const std::string options = " --program-dir " + root + "/TB --data-dir " + root + "/DATA";
    ASSERT_TRUE(command.ends_with(options)) << said;
    // The program: the one beside this program, so that the command works
    // when pasted; the plain name only where there is none.
    const std::string program = command.substr(0, command.size() - options.size());
    if (program != "tbupgrade") {
        EXPECT_EQ(std::filesystem::path(program).filename(), "tbupgrade");
        EXPECT_TRUE(std::filesystem::exists(program)) << program;
    }
    // Every line but one that holds a path fits 80 columns.
    std::istringstream lines(said);
    for (std::string line; std::getline(lines, line);) {
        if (line.find('/') == std::string::npos) {
            EXPECT_LE(line.size(), 80u) << line;
        }
    }
    EXPECT_NE(said.find("C:\\DATA"), std::string::npos) << said;
    EXPECT_NE(said.find("Enter Fiscal Year:  1989"), std::string::npos) << said;
}

}  // namespace
}  // namespace tb::oldwriter
