// Any pair of phone files goes through ConvertPhoneDirectory without a
// fault: they convert, or the run stops through the file-error report.
#include <cstdint>

#include "convert/phone_conversion.h"
#include "fuzz/conversion_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tb::fuzzing::ConversionHarness harness;
    std::vector<std::string> files = tb::fuzzing::SplitInput(data, size, 2);
    harness.Run({{"TB.PH1", files[0]}, {"TB.PH2", files[1]}}, [] { tb::ConvertPhoneDirectory(); });
    return 0;
}
