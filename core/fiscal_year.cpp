/*
 * Registers the fiscal-year state during static initialisation and resets it as a whole.
 */
#include "core/fiscal_year.h"

#include "core/unit_state.h"

namespace tb {

namespace {
[[maybe_unused]] const bool Registered = RegisterUnitState("fiscal_year", FiscalYearUnit);
}  // namespace

void StartFiscalYear() {
    FiscalYearUnit = {};
}

}  // namespace tb
