// The fiscal year being worked on: it names the fiscal-year data directory
// under the data directory. Proposed from today's date by the run, read when
// summary files are created.
#pragma once

#include <cstdint>

namespace tb {

// The unit's state, assigned whole by StartFiscalYear.
struct FiscalYearState {
    int16_t FiscalYear = 0;
    bool operator==(const FiscalYearState&) const = default;
};
inline FiscalYearState FiscalYearUnit;

// No fiscal year chosen (0).
void StartFiscalYear();

}  // namespace tb
