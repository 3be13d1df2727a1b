/*
 * Compares CSV output character for character, first for single fields and then for a header row
 * and three records that share one CsvColumns object.
 */
#include "inspect/csv_output.h"

#include <gtest/gtest.h>

namespace tb::inspect {
namespace {

TEST(CsvOutputTest, FieldsQuotedWhereTheyMustBe) {
    // Only a comma, a quote or a line break brings quotes; outer blanks and characters beyond
    // ASCII do not.
    const struct {
        std::string In, Out;
    } cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {" blanks kept ", " blanks kept "},
        {"é☺", "é☺"},
    };
    for (const auto& c : cases) {
        std::string out;
        AppendCsvField(out, c.In);
        EXPECT_EQ(out, c.Out) << c.In;
    }
}

TEST(CsvOutputTest, RowsFillTheirOwnColumns) {
    CsvColumns columns = MakeCsvColumns({"Count", "Name", "Amount"});
    EXPECT_EQ(CsvHeaderRow(columns), "Record,Offset,Layout,Count,Name,Amount,Problems\r\n");
    DecodedRecord header{0, 0, "Header", {{"Count", ValueType::Integer, "2", 2}}, {}};
    DecodedRecord entry{
        1,
        26,
        "Entry",
        {{"Name", ValueType::Text, "A, B", 0}, {"Amount", ValueType::Number, "-1.5", 0}},
        {{30, "length byte 40 past its field of 20 characters"}}};
    std::string out;
    // The layouts alternate, so the columns and the layout field remembered from one row must be
    // replaced for the next. The third row has to equal the first, with nothing of the entry left
    // in its cells.
    AppendCsvRow(out, header, columns);
    AppendCsvRow(out, entry, columns);
    AppendCsvRow(out, header, columns);
    EXPECT_EQ(
        out,
        "0,0,Header,2,,,\r\n"
        "1,26,Entry,,\"A, B\",-1.5,offset 30: length byte 40 past its field of 20 characters\r\n"
        "0,0,Header,2,,,\r\n");
}

}  // namespace
}  // namespace tb::inspect
