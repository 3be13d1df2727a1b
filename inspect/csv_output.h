// One CSV table per file (fields with a comma, a quote or a line break
// quoted, quotes doubled, lines ended by CR LF; UTF-8): a header row
// of Record, Offset, Layout, the field names and Problems, then one row a
// record, a field that its record does not have left empty.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "inspect/decoded_file.h"

namespace tb::inspect {

struct CsvColumns {
    std::vector<std::string> Names;  // the field names, in column order
    std::unordered_map<std::string, std::size_t> Index;
    // The columns of the last row's fields, kept for the next row of the
    // same fields.
    std::vector<std::string_view> RowNames;
    std::vector<std::size_t> RowColumns;
    std::vector<const DecodedField*> Cells;
    // The last row's layout name and its CSV field.
    std::string Layout;
    std::string LayoutField;
};

CsvColumns MakeCsvColumns(std::vector<std::string> fieldNames);
std::string CsvHeaderRow(const CsvColumns& columns);
void AppendCsvRow(std::string& out, const DecodedRecord& record, CsvColumns& columns);
void AppendCsvField(std::string& out, std::string_view value);

}  // namespace tb::inspect
