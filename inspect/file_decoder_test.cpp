/*
 * Decodes small files built in memory and compares the record count, field texts and problems. The
 * cases concentrate on files that do not fit their layout: too short, too long, or with a digit
 * out of range. Expected problems begin with their offset in the file, so the place is tested
 * along with the wording.
 */
#include "inspect/file_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/decoded_problems.h"

namespace tb::inspect {
namespace {

using testing::AllProblems;

// Files of one record, or of a fixed number, that are shorter or longer.
TEST(FileDecoderTest, FilesOfAFixedNumberOfRecords) {
    // A cut inside a record and missing whole records give different problems: 40 of 46 bytes is a
    // cut, while 288 of 432 bytes ends cleanly after 2 of 3 records.
    const struct {
        FileKind Kind;
        std::size_t Size;
        std::size_t Records;
        std::vector<std::string> Problems;
    } cases[] = {
        {FileKind::Settings, 46, 1, {}},
        {FileKind::Settings, 40, 1, {"0 record 0 cut: 40 of 46 bytes"}},
        {FileKind::Settings, 50, 1, {"46 4 bytes past the end of 1 record"}},
        {FileKind::SummaryTotals, 432, 3, {}},
        {FileKind::SummaryTotals, 288, 2, {"288 the file holds 2 records of 3"}},
        {FileKind::SummaryTotals, 0, 0, {"0 the file holds 0 records of 3"}},
        {FileKind::Config, 100, 1, {"0 record 0 cut: 100 of 322 bytes"}},
        {FileKind::Config, 322, 1, {}},
    };
    for (const auto& c : cases) {
        // Zero bytes decode without problems of their own, so any problem found comes from the
        // size.
        const std::vector<uint8_t> bytes(c.Size, 0);
        const DecodedFile file = DecodeFile("f", c.Kind, bytes);
        EXPECT_EQ(file.Records.size(), c.Records) << KindInfo(c.Kind).Name << " " << c.Size;
        EXPECT_EQ(AllProblems(file), c.Problems) << KindInfo(c.Kind).Name << " " << c.Size;
    }
}

TEST(FileDecoderTest, AnOldAmountWithADigitAbove9) {
    std::vector<uint8_t> bytes(65, 0);
    const std::vector<uint8_t> amount = {0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0x1F};
    // The amount takes bytes 43 to 52. Its bad half-byte is in the last of them, but the problem
    // is expected at 43, where the field starts.
    std::copy(amount.begin(), amount.end(), bytes.begin() + 43);
    const DecodedFile file = DecodeFile("ACCOUNT.001", FileKind::OldRegister, bytes);
    // Stops here if the record is missing, since the checks below index into it.
    ASSERT_EQ(file.Records.size(), 1u);
    EXPECT_EQ(file.Records[0].Fields[4].Name, "Amount");
    EXPECT_EQ(file.Records[0].Fields[4].Text, "1");
    EXPECT_EQ(
        AllProblems(file),
        (std::vector<std::string>{"43 Amount: a digit half-byte above 9, read as the digit 0"}));
}

TEST(FileDecoderTest, FieldNamesOfAKindInTheirOrder) {
    // An empty DecodedFile is enough, as the names of this kind come from its layouts. Header
    // names come before those of the entries.
    const std::vector<std::string> bills = FieldNames(FileKind::OldBills, {});
    ASSERT_GE(bills.size(), 5u);
    EXPECT_EQ(bills[0], "BillsTotal");
    EXPECT_EQ(bills[4], "Description");
    const std::vector<std::string> summary = FieldNames(FileKind::Summary, {});
    // Array elements are listed one by one and numbered from 1, so the last of the 24 names ends
    // in [12].
    ASSERT_EQ(summary.size(), 24u);
    EXPECT_EQ(summary[0], "FirstSeries[1]");
    EXPECT_EQ(summary[23], "SecondSeries[12]");
}

}  // namespace
}  // namespace tb::inspect
