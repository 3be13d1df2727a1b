#include "inspect/csv_output.h"

#include <algorithm>
#include <charconv>

namespace tb::inspect {

namespace {

constexpr std::string_view RowEnd = "\r\n";

std::string ProblemsText(const std::vector<Problem>& problems) {
    std::string text;
    for (const Problem& problem : problems) {
        if (!text.empty()) text += "; ";
        text += "offset " + std::to_string(problem.Offset) + ": " + problem.Text;
    }
    return text;
}

}  // namespace

CsvColumns MakeCsvColumns(std::vector<std::string> fieldNames) {
    CsvColumns columns;
    columns.Names = std::move(fieldNames);
    for (std::size_t i = 0; i < columns.Names.size(); ++i) columns.Index[columns.Names[i]] = i;
    return columns;
}

void AppendCsvField(std::string& out, std::string_view value) {
    const bool quoted = std::any_of(value.begin(), value.end(), [](char c) {
        return c == ',' || c == '"' || c == '\r' || c == '\n';
    });
    if (!quoted) {
        out += value;
        return;
    }
    out += '"';
    for (char c : value) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void AppendCsvValue(std::string& out, const DecodedField& field) {
    if (field.Type == ValueType::Text) {
        AppendCsvField(out, field.Text);
    } else {
        out += field.Text;  // digits, signs, points, dashes, blanks and hex digits
    }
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
        columns.RowNames.push_back(field.Name);
        columns.RowColumns.push_back(found == columns.Index.end() ? columns.Names.size()
                                                                  : found->second);
    }
}

void AppendCsvRow(std::string& out, const DecodedRecord& record, CsvColumns& columns) {
    MapRowColumns(record, columns);
    columns.Cells.assign(columns.Names.size(), nullptr);
    for (std::size_t i = 0; i < record.Fields.size(); ++i) {
        if (columns.RowColumns[i] < columns.Cells.size()) {
            columns.Cells[columns.RowColumns[i]] = &record.Fields[i];
        }
    }
    char number[24];
    out.append(number, std::to_chars(number, number + sizeof number, record.Number).ptr);
    out += ',';
    out.append(number, std::to_chars(number, number + sizeof number, record.Offset).ptr);
    out += ',';
    AppendCsvField(out, record.Layout);
    for (const DecodedField* cell : columns.Cells) {
        out += ',';
        if (cell != nullptr) AppendCsvValue(out, *cell);
    }
    out += ',';
    if (!record.Problems.empty()) AppendCsvField(out, ProblemsText(record.Problems));
    out += RowEnd;
}

}  // namespace tb::inspect
