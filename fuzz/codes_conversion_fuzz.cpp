// Any Codes.fil and old Summary.Fil go through ConvertCodesAndSummary
// without a fault: they convert, or the run stops through the file-error
// report.
#include <cstdint>

#include "convert/codes_conversion.h"
#include "fuzz/conversion_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tb::fuzzing::ConversionHarness harness;
    std::vector<std::string> files = tb::fuzzing::SplitInput(data, size, 2);
    harness.Run({{"1989/CODES.FIL", files[0]}, {"1989/SUMMARY.FIL", files[1]}},
                [] { tb::ConvertCodesAndSummary(); });
    return 0;
}
