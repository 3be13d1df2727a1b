// The progress line that every record-by-record conversion writes.
#pragma once

#include <cstdint>

namespace tb {

// Shows MessageText1 over "Processing record " current " of " total.
void ShowRecordProgress(int32_t current, int32_t total);

}  // namespace tb
