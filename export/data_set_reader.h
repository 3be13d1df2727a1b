// Reads the accounts, registers and categories of a data set of either
// version, or of both across its fiscal years, through the record layouts;
// nothing is written. What does not fit is left out and said in a note.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "export/export_data_set.h"

namespace tb::exports {

// The bytes of a file of the fiscal-year directory, its name compared
// without regard to letter case; false when there is none. Called from
// several threads at once.
using YearFiles = std::function<bool(std::string_view name, std::vector<uint8_t>& bytes)>;

// One fiscal year from its files. The version follows from Control.Fil:
// the 46-byte settings record is version 3, 65-byte records the earlier
// version. False, with error, when Control.Fil or the account list is
// missing. The registers are read on threads threads at once.
bool ReadFiscalYear(int year, const YearFiles& files, ExportYear& result,
                    std::vector<std::string>& notes, std::string& error, unsigned threads);

// The fiscal-year directories of dataDir (four-digit names), those of
// years or, when years is empty, every one. False, with error, when dataDir
// cannot be read, holds no fiscal year, lacks a year asked for, or a year
// cannot be read.
bool ReadDataSet(const std::string& dataDir, const std::vector<int>& years, ExportDataSet& set,
                 std::vector<std::string>& notes, std::string& error, unsigned threads);

}  // namespace tb::exports
