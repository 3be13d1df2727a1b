/*
 * Runs ParseOldDataSet on short texts held in the tests. Accepted texts go through Parsed and are
 * judged by the fields of the returned set or, in the first test, by the file images BuildOldFiles
 * makes from it, which must equal those of the same data described in structs. Refused texts stand
 * in a table beside the exact message each must give. The tests share no state.
 */
#include "oldwriter/old_data_set_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oldwriter/old_file_images.h"
#include "support/small_data_set.h"
#include "support/written_files.h"

namespace tb::oldwriter {
namespace {

using testing::Hex;

// Success is expected, not asserted: gtest's ASSERT macros need a function returning void, and
// this one hands the files back. After a failed build the caller compares whatever was built.
std::vector<OldFile> Images(const OldDataSet& set) {
    std::vector<OldFile> files;
    std::string error;
    EXPECT_TRUE(BuildOldFiles(set, files, error)) << error;
    return files;
}

// A refused text is reported here but does not stop the test, so callers check a list's size or
// use at() before relying on its elements.
OldDataSet Parsed(const std::string& text) {
    OldDataSet set;
    std::string error;
    EXPECT_TRUE(ParseOldDataSet(text, set, error)) << error;
    return set;
}

// Comparing bytes also covers what the text leaves unsaid: its dates give no /W, yet the stored
// weekday must match, such as 5, a Friday, for 1989-12-01.
TEST(ParseOldDataSetTest, DescribesWhatTheStructsDescribe) {
    const OldDataSet set = Parsed(R"(# the small data set of the writer's test
control byte1=0x11 port=2 start="\x1b@" pause=1 current=7 formfeed=1 option=5
control fiscal=1989-01-01 second=1989-12-21 byte61=0x61 byte62=14
account 7 credit Household 1234.5678 number=12-345 byte39=0x39 byte40=0x40 byte41=0x41 byte45=0x45 word46=0x4647 current=1 bottom=1 byte64=0x64
entry 7 1989-12-01 "Rent" 5 2 -25.5 1.00 byte63=0x63 byte64=0x64
entry 7 0 "" 0 0 0 0
main 5 Housing attribute=0x17
sub 5 2 "Rent" attribute=0x18 byte25=0x19
summary 1.00 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 -25.5
totals 2 0 0 0 0 0 0 0 0 0 0 0 0 1234.5678
bills byte=0xB1 block=0102030405060708090A0B0C0D0E0F101112131415161718
bill Telephone 1989-12-15 1989-12-10 1.00 -25.5 byte21=0x21 byte22=0x22 byte53=0x53 byte54=0x54
phones mode=2 format=3 left=200 top=8
labels return=R mailing="MM" envelope=E
phone Ann "12 Elm St"
reminder 1989-12-24 1989-12-20 Gifts byte10=0x10 byte11=0x11
)");
    const std::vector<OldFile> parsed = Images(set);
    const std::vector<OldFile> built = Images(testing::SmallSet());
    // Both lists come in the order BuildOldFiles makes them, so equal positions must hold equal
    // names. The sizes are asserted first because the loop indexes both lists by the length of
    // one.
    ASSERT_EQ(parsed.size(), built.size());
    for (std::size_t i = 0; i < built.size(); ++i) {
        EXPECT_EQ(parsed[i].Name, built[i].Name);
        EXPECT_EQ(parsed[i].Bytes, built[i].Bytes) << built[i].Name;
    }
}

// Text is stored in the PC's code page: UTF-8 "Zoë ─" as 5A 6F 89 20 C4.
TEST(ParseOldDataSetTest, TextIsEncodedToCodePage437) {
    const OldDataSet set = Parsed("phone \"Zo\u00EB \u2500\" \"\\x89\"\n");
    ASSERT_EQ(set.Phones.size(), 1u);
    EXPECT_EQ(set.Phones[0].Name.Chars, "Zo\x89 \xC4");
    EXPECT_EQ(set.Phones[0].Address.Chars, "\x89") << "an escaped byte stays as it is";
}

// The entry finds its account by value, not spelling: 0x10 and 16 are one file number. Month 13
// and day 40 pass because /9 supplies the weekday that no calendar gives for them. A -length
// setting replaces the stored length and leaves the characters alone, so the name keeps its 12
// characters beside a length of 25.
TEST(ParseOldDataSetTest, ValuesInEveryNotation) {
    const OldDataSet set = Parsed(
        "account 0x10 3 \"Say \\\"hi\\\" \\\\ \\x41\" x4000000000000000001F name-length=25\r\n"
        "entry 16 1989-13-40/9 \"Rent\" 5 0 -0 x00*10 description-length=0\r\n"
        "control total=-2 fiscal=0 start=\"\" start-length=40\n");
    ASSERT_EQ(set.Accounts.size(), 1u);
    const OldAccount& account = set.Accounts[0];
    EXPECT_EQ(account.FileNumber, 16);
    EXPECT_EQ(account.AccountType, 3);
    EXPECT_EQ(account.Name.Chars, "Say \"hi\" \\ A");
    EXPECT_EQ(account.Name.Length, 25);
    EXPECT_EQ(account.Balance.Bytes, (OldAmountBytes{0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0x1F}));
    const OldRegisterRecord& entry = account.Entries.at(0);
    EXPECT_EQ(entry.Date.Year, 1989);
    EXPECT_EQ(entry.Date.Month, 13);
    EXPECT_EQ(entry.Date.Day, 40);
    EXPECT_EQ(entry.Date.DayOfWeek, 9);
    EXPECT_EQ(entry.Description.Length, 0);
    // Minus zero is stored as plain zero: ten zero bytes, with no mark of the sign.
    EXPECT_EQ(entry.Amount.Bytes, OldAmountBytes{});
    EXPECT_EQ(set.Control.RecordTotal, -2);
    EXPECT_EQ(set.Control.FiscalYearStart.Year, 0);
    EXPECT_EQ(set.Control.PrinterStartText.Length, 40);
}

// A main category's Byte24 counts the sub statements with its code, above or below it, unless
// subs= gives the number. Code 5 has one sub before and one after, so 2; the category statement of
// kind 2 with code 5 is not counted. Code 7 keeps its stated 3 with a single sub.
TEST(ParseOldDataSetTest, MainCategoriesDeclareTheirSubCategoriesUnlessTold) {
    const OldDataSet set = Parsed(
        "sub 5 1 Early\n"
        "main 5 Housing\n"
        "main 7 Auto subs=3\n"
        "sub 7 1 Fuel\n"
        "sub 5 2 Rent\n"
        "category 2 5 Odd 0 0 0\n"
        "main 9 Gifts\n");
    ASSERT_EQ(set.Categories.size(), 7u);
    EXPECT_EQ(set.Categories[1].Byte24, 2);  // every sub of code 5, wherever it stands
    EXPECT_EQ(set.Categories[2].Byte24, 3);
    EXPECT_EQ(set.Categories[6].Byte24, 0);
    EXPECT_EQ(set.Categories[5].Kind, 2);
}

// Blank and comment lines do not part a patch from its record. The offsets reach the records'
// ends: 63 with two bytes stops at the control record's 65, 287 is the last of the 288 bytes of a
// phone entry's two records together, and 239 the last of a summary record's 240.
TEST(ParseOldDataSetTest, PatchesGoToTheRecordOfTheStatementAbove) {
    const OldDataSet set = Parsed(
        "control\n"
        "patch 63 AA BB\n"
        "main 5 Housing\n"
        "summary 1\n"
        "# a comment between a record and its patch\n"
        "\n"
        "patch 0x0A 1F*2\n"
        "phone Ann Elm\n"
        "patch 287 CC\n"
        "totals 3\n"
        "patch 239 DD\n");
    EXPECT_EQ(set.Control.Patches.at(0).Offset, 63u);
    EXPECT_EQ(set.Control.Patches.at(0).Bytes, Hex("AA BB"));
    // The summary record lies inside the category but has its own patch list, so the category's
    // stays empty.
    EXPECT_TRUE(set.Categories.at(0).Patches.empty());
    EXPECT_EQ(set.Categories.at(0).Summary.Patches.at(0).Offset, 10u);
    EXPECT_EQ(set.Categories.at(0).Summary.Patches.at(0).Bytes, Hex("1F 1F"));
    EXPECT_EQ(set.Phones.at(0).Patches.at(0).Offset, 287u);
    EXPECT_EQ(set.SummaryTotals[2].Patches.at(0).Bytes, Hex("DD"));
}

// Raw lines for one file append to it; names match in either case and the first spelling is kept.
// The bytes are 60 from 00*60, 2 from 0000 and twice 3 from 000000*2, together 68. A raw line
// without bytes describes an empty file.
TEST(ParseOldDataSetTest, RawLinesAddUpAndOmitTakesFilesAway) {
    const OldDataSet set = Parsed(
        "raw TB.RMD 00*60\n"
        "raw tb.rmd 0000 000000*2\n"
        "raw \"Temp.acc\"\n"
        "omit ACCOUNT.003\n");
    ASSERT_EQ(set.RawFiles.size(), 2u);
    EXPECT_EQ(set.RawFiles[0].Name, "TB.RMD");
    EXPECT_EQ(set.RawFiles[0].Bytes.size(), 68u);
    EXPECT_EQ(set.RawFiles[1].Name, "Temp.acc");
    EXPECT_TRUE(set.RawFiles[1].Bytes.empty());
    EXPECT_EQ(set.OmittedFiles, std::vector<std::string>{"ACCOUNT.003"});
}

struct BadLine {
    std::string Text;
    std::string Error;
};

TEST(ParseOldDataSetTest, ErrorsNameTheLineAndTheFault) {
    const std::vector<BadLine> bad = {
        {"bogus 1", "line 1: no statement bogus"},
        {"\n# note\naccount 1 checking",
         "line 3: account: write it as: account FILE TYPE NAME BALANCE [SETTING=VALUE]..."},
        {"account 300 checking A 0", "line 1: account: file number 300 is no number from 0 to 255"},
        {"account --3 checking A 0", "line 1: account: file number --3 is no number from 0 to 255"},
        {"account 1 savings A 0", "line 1: account: type savings is no number from 0 to 255"},
        {"account 1 checking A 1.2.3",
         "line 1: account: balance 1.2.3 is no decimal of at most 18 significant digits "
         "between 1E-63 and 1E64"},
        {"account 1 checking A 1234567890123456789",
         "line 1: account: balance 1234567890123456789 is no decimal of at most 18 "
         "significant digits between 1E-63 and 1E64"},
        {"account 1 checking A x00", "line 1: account: balance x00 is not x and 20 hex digits"},
        {"account 1 checking A 0\naccount 1 loan B 0",
         "line 2: account: the account with the file number 1 is given on line 1 already"},
        {"account 1 checking A 0 colour=3", "line 1: account: takes no setting colour"},
        {"account 1 checking A 0 top=1 top=2", "line 1: account: the setting top is given twice"},
        {"entry 4 1989-01-01 x 0 0 0 0", "line 1: entry: no account above has the file number 4"},
        {"bill X 1989-02-29 0 0 0",
         "line 1: bill: due date 1989-02-29 is no day of the calendar; give its day of the "
         "week as /W"},
        {"bill X 1989-2 0 0 0",
         "line 1: bill: due date 1989-2 is no date YYYY-MM-DD, YYYY-MM-DD/W or 0"},
        {"control fiscal=1989-01-01/256",
         "line 1: control: fiscal=1989-01-01/256 is no date YYYY-MM-DD, YYYY-MM-DD/W or 0"},
        {"control total=40000", "line 1: control: total=40000 is no number from -32768 to 32767"},
        {"control start-length=300",
         "line 1: control: start-length=300 is no number from 0 to 255"},
        {"phone \"Ann", "line 1: a quoted text has no closing quote"},
        {"phone \"A\\n\" B",
         "line 1: a quoted text holds an escape other than \\\", \\\\ and \\xHH"},
        {"phone \"A\"B C", "line 1: a text runs on past its closing quote or value"},
        {"phone A\"B\" C", "line 1: a quote inside the word A"},
        {"=3", "line 1: a setting has no name before its \"=\""},
        {"total=3", "line 1: a statement begins with its keyword, not with total=3"},
        {"patch 0 00", "line 1: patch: follows no statement that makes a record"},
        {"codes\nraw X 00\npatch 0 00", "line 3: patch: follows no statement that makes a record"},
        {"codes\npatch 25 0102",
         "line 2: patch: 2 bytes at offset 25 run past the record's 26 bytes"},
        {"summary 1", "line 1: summary: follows no category"},
        {"main 1 A\nsummary 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1",
         "line 2: summary: write it as: summary [AMOUNT]... (at most 24)"},
        {"totals 4 1", "line 1: totals: the totals records are 1, 2 and 3, not 4"},
        {"raw X 0g", "line 1: raw: bytes 0g is no hex digit pairs, with *N to repeat"},
        {"raw X 000", "line 1: raw: bytes 000 is no hex digit pairs, with *N to repeat"},
        {"raw X 00*-1", "line 1: raw: bytes 00*-1 is no hex digit pairs, with *N to repeat"},
        {"bills block=00*25", "line 1: bills: block holds 24 bytes at most"},
        {"main 1 A\nsummary 1\n# the same again\nsummary 2",
         "line 4: summary: the summary of category 1 is given on line 2 already"},
        {"control current=1\ncontrol pause=1 current=2",
         "line 2: control: current= of the control header is given on line 1 already"},
        {"totals 2 1\ntotals 2 3", "line 2: totals: totals record 2 is given on line 1 already"},
        {"phone Zo\u00EB \u20AC", "line 1: the character U+20AC has no place in code page 437"},
        {"phone \"\xff\" B",
         "line 1: a byte that is no UTF-8 text; write a byte as \\xHH in a quoted text"},
    };
    for (const BadLine& line : bad) {
        OldDataSet set;
        std::string error;
        EXPECT_FALSE(ParseOldDataSet(line.Text, set, error)) << line.Text;
        EXPECT_EQ(error, line.Error) << line.Text;
    }
}

}  // namespace
}  // namespace tb::oldwriter
