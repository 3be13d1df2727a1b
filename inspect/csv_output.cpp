#include "inspect/csv_output.h"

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
    if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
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

void AppendCsvRow(std::string& out, const DecodedRecord& record, const CsvColumns& columns) {
    std::vector<const DecodedField*> cells(columns.Names.size(), nullptr);
    for (const DecodedField& field : record.Fields) {
        auto found = columns.Index.find(field.Name);
        if (found != columns.Index.end()) cells[found->second] = &field;
    }
    out += std::to_string(record.Number);
    out += ',';
    out += std::to_string(record.Offset);
    out += ',';
    AppendCsvField(out, record.Layout);
    for (const DecodedField* cell : cells) {
        out += ',';
        if (cell != nullptr) AppendCsvField(out, cell->Text);
    }
    out += ',';
    AppendCsvField(out, ProblemsText(record.Problems));
    out += RowEnd;
}

}  // namespace tb::inspect
