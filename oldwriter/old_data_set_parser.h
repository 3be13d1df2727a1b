// The text description of an earlier-version data set that tbwrite-old
// reads: one statement a line, a keyword, its values in order, then
// settings NAME=VALUE in any order. The format, every statement and value,
// is documented in doc/tbwrite-old.1 (tbwrite-old(1)).
#pragma once

#include <string>
#include <string_view>

#include "oldwriter/old_data_set.h"

namespace tb::oldwriter {

// Replaces set with the data set that text describes. False, with error
// "line N: ..." naming the statement and what is wrong with it.
bool ParseOldDataSet(std::string_view text, OldDataSet& set, std::string& error);

}  // namespace tb::oldwriter
