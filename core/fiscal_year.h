// The fiscal year being worked on: it names the fiscal-year data directory
// under the data directory. Proposed from today's date by the run, read when
// summary files are created.
#pragma once

#include <cstdint>

namespace tb {

extern int16_t FiscalYear;

// No fiscal year chosen (0).
void StartFiscalYear();

}  // namespace tb
