#include "core/fiscal_year.h"

namespace tb {

int16_t FiscalYear = 0;

void StartFiscalYear() {
    FiscalYear = 0;
}

}  // namespace tb
