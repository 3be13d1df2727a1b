// Any CONTROL.FIL goes through ConvertControlFile without a fault: it converts, or the
// run stops through the file-error report.
#include <cstdint>

#include "convert/control_conversion.h"
#include "fuzz/conversion_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tb::fuzzing::ConversionHarness harness;
    harness.Run({{"1989/CONTROL.FIL", std::string(reinterpret_cast<const char*>(data), size)}},
                [] { tb::ConvertControlFile(); });
    return 0;
}
