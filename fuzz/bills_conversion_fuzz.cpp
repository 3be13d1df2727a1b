// Any BILLS.FIL goes through ConvertBillsFile without a fault: it converts, or the
// run stops through the file-error report.
#include <cstdint>

#include "convert/bills_conversion.h"
#include "fuzz/conversion_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tb::fuzzing::ConversionHarness harness;
    harness.Run({{"1989/BILLS.FIL", std::string(reinterpret_cast<const char*>(data), size)}},
                [] { tb::ConvertBillsFile(); });
    return 0;
}
