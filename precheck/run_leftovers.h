// What a run leaves behind or drops without a word, found in the data set
// before the run: missing optional files, register files and accounts that
// do not pair up, records past a header's count, texts cut to their new
// fields.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tb::precheck {

// The bytes of a file of the data set by its name relative to the data
// directory ("TB.PH1", "1989/CONTROL.FIL"), letters in any case; nothing
// when there is no such file.
using DataSetReader = std::function<std::optional<std::vector<uint8_t>>(const std::string& name)>;

// names: every file of the data set, as the reader takes them, upper case.
std::vector<std::string> RunLeftovers(const std::vector<std::string>& names,
                                      const std::string& fiscalYear, bool upMode,
                                      const DataSetReader& read);

}  // namespace tb::precheck
