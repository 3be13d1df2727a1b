/*
 * Puts small help files together byte by byte, decodes them through DecodeFile and compares
 * records, fields and problems. The HelpFile helper sets index entries and appends pages; a page's
 * record number follows from the sizes of those before it, so the order of the Page calls must
 * agree with the numbers given to Topic. Expected problems are written as a file offset and the
 * text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inspect/file_decoder.h"
#include "support/decoded_problems.h"

namespace tb::inspect {
namespace {

// A help file of 64-byte records: the index in records 0 and 1, then pages.
struct HelpFile {
    // Two index records of zeros, which give no topic any help until Topic is called.
    std::vector<uint8_t> Bytes = std::vector<uint8_t>(128, 0);

    void Topic(int topic, uint16_t record) {
        // Entries are two bytes, low byte first, for topics 1 to 64. Topic 40 lies at byte 78, in
        // the second index record; a number above 64 would write into the pages.
        Bytes[2 * (topic - 1)] = static_cast<uint8_t>(record);
        Bytes[2 * (topic - 1) + 1] = static_cast<uint8_t>(record >> 8);
    }
    // A page at the end of the file: its header, text, and filler to whole records.
    void Page(const std::string& text, uint8_t last) {
        // The page starts on a record boundary because the index and each earlier page end on one.
        Bytes.push_back(static_cast<uint8_t>(text.size()));
        Bytes.push_back(static_cast<uint8_t>(text.size() >> 8));
        Bytes.push_back(last);
        Bytes.insert(Bytes.end(), text.begin(), text.end());
        while (Bytes.size() % 64 != 0) Bytes.push_back(0);
    }
};

std::string Field(const DecodedRecord& record, const std::string& name) {
    for (const DecodedField& field : record.Fields) {
        if (field.Name == name) return field.Text;
    }
    // Differs from an empty text, so a missing field is not mistaken for an empty line.
    return "(none)";
}

TEST(HelpFileDecoderTest, TopicsPagesAndLines) {
    HelpFile help;
    help.Topic(1, 2);
    help.Topic(40, 5);
    // Topic 1: a page of 100 text bytes, over two records, then a last page.
    const std::string long_line = std::string(57, 'x') + "\xFF";
    // 58 bytes for the long line, 5 for the coloured one and 37 for the last make the 100. The
    // literal is split after each switch because a hex escape would take in the A or B that
    // follows as a further digit.
    help.Page(long_line +
                  "\x02"
                  "A\x01"
                  "B\xFF" +
                  std::string(36, 'y') + "\xFF",
              0);
    help.Page("End\xFF", 1);
    // 0x82 is é in code page 437.
    help.Page("Topic 40\xFF\x82t\x82\xFF", 1);
    const DecodedFile file = DecodeFile("TB.HLP", FileKind::Help, help.Bytes);
    // Two index records and three pages; the first page's second record is not listed by itself.
    ASSERT_EQ(file.Records.size(), 5u);
    EXPECT_EQ(file.Records[0].Layout, "HelpIndexRecord");
    EXPECT_EQ(Field(file.Records[0], "Topic1"), "2");
    EXPECT_EQ(Field(file.Records[1], "Topic40"), "5");
    EXPECT_EQ(Field(file.Records[1], "Topic64"), "0");

    const DecodedRecord& first = file.Records[2];
    EXPECT_EQ(first.Number, 2);
    EXPECT_EQ(Field(first, "Topic"), "1");
    EXPECT_EQ(Field(first, "Page"), "1");
    EXPECT_EQ(Field(first, "Length"), "100");
    EXPECT_EQ(Field(first, "LastPage"), "0");
    EXPECT_EQ(Field(first, "Line1"), std::string(57, 'x'));
    EXPECT_EQ(Field(first, "Line2"), "{2}A{1}B");
    EXPECT_EQ(Field(first, "Line3"), std::string(36, 'y'));
    EXPECT_TRUE(first.Problems.empty());

    EXPECT_EQ(file.Records[3].Number, 4) << "the next page starts after the page's last record";
    EXPECT_EQ(Field(file.Records[3], "Page"), "2");
    EXPECT_EQ(Field(file.Records[3], "Line1"), "End");
    EXPECT_EQ(Field(file.Records[4], "Topic"), "40");
    EXPECT_EQ(Field(file.Records[4], "Line2"), "été");
    EXPECT_FALSE(file.HasProblems());
}

TEST(HelpFileDecoderTest, PagesThatBreakTheFormatAreNamed) {
    HelpFile help;
    help.Topic(1, 2);
    help.Topic(2, 3);
    help.Topic(3, 4);
    help.Topic(4, 99);                                  // past the end: no help, no problem
    // The page starts at 128 and its text at 131, so the line end after 59 characters is at 190.
    help.Page(std::string(59, 'w') + "\xFF", 1);        // a line of 59 characters
    // The text starts at 195, and the last of its six bytes is at 200.
    help.Page("no end", 1);                             // no line end
    // Each line end closes an empty line, which gives 12 lines for a page that starts at 256.
    help.Page(std::string(12, '\xFF'), 1);              // 12 lines
    help.Bytes.insert(help.Bytes.end(), {0x00, 0x01});  // a page record cut short
    // The file has five whole records, 0 to 4, so record 6 counts as no help and adds no problem.
    help.Topic(5, 6);
    const DecodedFile file = DecodeFile("X.HLP", FileKind::Help, help.Bytes);
    EXPECT_EQ(testing::AllProblems(file),
              (std::vector<std::string>{
                  "190 line 1 of 59 characters, more than 58",
                  "200 the page text does not end with a line end (255)",
                  "256 12 lines, more than a page shows (11)",
                  "320 last record cut: 2 of 64 bytes",
              }));
}

// The decoded records outlive the decoding: their names stay readable.
TEST(HelpFileDecoderTest, RecordsNoTopicReachesShowAsBytes) {
    // The index stays all zeros, so nothing leads to the page in record 2.
    HelpFile help;
    help.Page("lost\xFF", 1);
    const DecodedFile file = DecodeFile("X.HLP", FileKind::Help, help.Bytes);
    ASSERT_EQ(file.Records.size(), 3u);
    EXPECT_EQ(file.Records[2].Layout, "HelpUnreached");
    EXPECT_EQ(file.Records[2].Fields.at(0).Name, "Bytes");
    // Length 5, low byte first, then the last-page mark, the four letters, the line end and the
    // first byte of filler.
    EXPECT_TRUE(Field(file.Records[2], "Bytes").starts_with("05 00 01 6C 6F 73 74 FF 00"));
}

TEST(HelpFileDecoderTest, AFileTooShortForItsIndex) {
    // Not even one whole record: the 40 bytes give 20 entries of two bytes. Index record 1 would
    // start at 64, past the end, and is reported at 40, where the file ends.
    const std::vector<uint8_t> bytes(40, 0);
    const DecodedFile file = DecodeFile("X.HLP", FileKind::Help, bytes);
    ASSERT_EQ(file.Records.size(), 1u);
    EXPECT_EQ(file.Records[0].Fields.size(), 20u) << "the entries the file holds";
    std::vector<std::string> problems;
    for (const Problem& p : file.Problems)
        problems.push_back(std::to_string(p.Offset) + " " + p.Text);
    EXPECT_EQ(problems, (std::vector<std::string>{"0 last record cut: 40 of 64 bytes",
                                                  "40 topic index record 1 missing"}));
}

}  // namespace
}  // namespace tb::inspect
