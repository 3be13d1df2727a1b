// Writes an earlier-version data set as host files.
#pragma once

#include <string>

#include "oldwriter/old_data_set.h"

namespace tb::oldwriter {

// Writes every file of set byte for byte: the phone and reminder files in
// dataDir, all others in fiscalYearDir; both directories are created when
// missing, and existing files of the same names are replaced. False, with
// error saying why, when the description is faulty (nothing is written
// then) or a file cannot be written.
bool WriteOldDataSet(const OldDataSet& set, const std::string& dataDir,
                     const std::string& fiscalYearDir, std::string& error);

}  // namespace tb::oldwriter
