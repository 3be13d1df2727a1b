/*
 * Turns decoded records into CSV text, with one column for each field name given to
 * MakeCsvColumns. AppendCsvRow first finds the column of each field, then adds up the most room
 * the row can take, writes through a pointer without further checks and cuts off what was not
 * used. CsvColumns carries the column lookup and the finished layout field from row to row, so one
 * object should serve all rows of a table, and a row like the one before it skips that work.
 */
#include "inspect/csv_output.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace tb::inspect {

namespace {

constexpr std::string_view RowEnd = "\r\n";

// Joins all problems into one cell, as in "offset 30: a; offset 41: b". No problems give an empty
// text.
std::string ProblemsText(const std::vector<Problem>& problems) {
    std::string text;
    for (const Problem& problem : problems) {
        if (!text.empty()) text += "; ";
        text += "offset " + std::to_string(problem.Offset) + ": " + problem.Text;
    }
    return text;
}

// Rows are written through a pointer into room made for them beforehand:
// a field quoted and every character a quote takes at most twice its size
// and two quotes.
std::size_t MostCsvFieldSize(std::string_view value) {
    return 2 * value.size() + 2;
}

// Built at compile time and indexed by byte value, so the test for quoting is one lookup a
// character.
constexpr std::array<bool, 256> QuoteTakers = [] {
    std::array<bool, 256> takers{};
    for (unsigned char c : {',', '"', '\r', '\n'}) takers[c] = true;
    return takers;
}();

// Writes value at the pointer and returns the place just after it. The caller must have made room
// for MostCsvFieldSize(value) characters. The index is cast to unsigned char because a UTF-8 byte
// above 127 can be a negative char, which would point before the table.
char* PutCsvField(char* at, std::string_view value) {
    const bool quoted = std::any_of(value.begin(), value.end(), [](char c) {
        return QuoteTakers[static_cast<unsigned char>(c)];
    });
    if (!quoted) return std::copy(value.begin(), value.end(), at);
    *at++ = '"';
    for (char c : value) {
        // A quote is written twice: say "hi" has 8 characters and comes out as 12, with the two
        // doubled quotes and the two around the field.
        if (c == '"') *at++ = '"';
        *at++ = c;
    }
    *at++ = '"';
    return at;
}

// A value of a field of this type, which only a text can need to quote:
// the others hold digits, signs, points, dashes, blanks and hex digits.
char* PutCsvValue(char* at, const DecodedField& field) {
    if (field.Type == ValueType::Text) return PutCsvField(at, field.Text);
    return std::copy(field.Text.begin(), field.Text.end(), at);
}

}  // namespace

CsvColumns MakeCsvColumns(std::vector<std::string> fieldNames) {
    CsvColumns columns;
    columns.Names = std::move(fieldNames);
    // Of two equal names the later column takes the values; the earlier one keeps its heading and
    // stays empty.
    for (std::size_t i = 0; i < columns.Names.size(); ++i) columns.Index[columns.Names[i]] = i;
    return columns;
}

void AppendCsvField(std::string& out, std::string_view value) {
    // The place is kept as an offset because resize may move the text.
    const std::size_t start = out.size();
    out.resize(start + MostCsvFieldSize(value));
    out.resize(static_cast<std::size_t>(PutCsvField(out.data() + start, value) - out.data()));
}

std::string CsvHeaderRow(const CsvColumns& columns) {
    std::string out = "Record,Offset,Layout";
    for (const std::string& name : columns.Names) {
        out += ',';
        AppendCsvField(out, name);
    }
    out += ",Problems";
    out += RowEnd;
    return out;
}

// Finds the columns of record's fields, unless the last row had the same.
void MapRowColumns(const DecodedRecord& record, CsvColumns& columns) {
    const auto sameNames = [&] {
        if (columns.RowNames.size() != record.Fields.size()) return false;
        for (std::size_t i = 0; i < record.Fields.size(); ++i) {
            // Names from the same storage are the same name.
            const std::string_view last = columns.RowNames[i];
            const std::string_view name = record.Fields[i].Name;
            if (last.data() != name.data() && last != name) return false;
        }
        return true;
    };
    if (sameNames()) return;
    columns.RowNames.clear();
    columns.RowColumns.clear();
    for (const DecodedField& field : record.Fields) {
        auto found = columns.Index.find(std::string(field.Name));
        // RowNames holds views, so the characters of the names must still be there when the next
        // row is compared.
        columns.RowNames.push_back(field.Name);
        // The number of columns stands for "no column"; AppendCsvRow leaves such a field out.
        columns.RowColumns.push_back(found == columns.Index.end() ? columns.Names.size()
                                                                  : found->second);
    }
}

void AppendCsvRow(std::string& out, const DecodedRecord& record, CsvColumns& columns) {
    MapRowColumns(record, columns);
    // Null marks a column this record has no field for. The pointers lead into record and are set
    // anew for each row.
    columns.Cells.assign(columns.Names.size(), nullptr);
    for (std::size_t i = 0; i < record.Fields.size(); ++i) {
        if (columns.RowColumns[i] < columns.Cells.size()) {
            columns.Cells[columns.RowColumns[i]] = &record.Fields[i];
        }
    }
    // Both texts start empty, which already fits an empty layout name.
    if (record.Layout != columns.Layout) {
        columns.Layout = record.Layout;
        columns.LayoutField.clear();
        AppendCsvField(columns.LayoutField, record.Layout);
    }
    const std::string problems =
        record.Problems.empty() ? std::string() : ProblemsText(record.Problems);
    // Enough for any 64-bit integer, sign included.
    constexpr std::size_t MostNumberSize = 20;
    // Counts one comma before each cell and three more: after the number, after the offset and
    // before the problems. Any part added to the row below must be added here too, or the pointer
    // runs past the end of out.
    std::size_t most = 2 * MostNumberSize + columns.LayoutField.size() +
                       MostCsvFieldSize(problems) + columns.Cells.size() + 3 + RowEnd.size();
    for (const DecodedField* cell : columns.Cells) {
        if (cell != nullptr) most += MostCsvFieldSize(cell->Text);
    }
    const std::size_t start = out.size();
    out.resize(start + most);
    char* at = out.data() + start;
    at = std::to_chars(at, at + MostNumberSize, record.Number).ptr;
    *at++ = ',';
    at = std::to_chars(at, at + MostNumberSize, record.Offset).ptr;
    *at++ = ',';
    at = std::copy(columns.LayoutField.begin(), columns.LayoutField.end(), at);
    for (const DecodedField* cell : columns.Cells) {
        *at++ = ',';
        if (cell != nullptr) at = PutCsvValue(at, *cell);
    }
    *at++ = ',';
    at = PutCsvField(at, problems);
    at = std::copy(RowEnd.begin(), RowEnd.end(), at);
    out.resize(static_cast<std::size_t>(at - out.data()));
}

}  // namespace tb::inspect
