// Any TB.RMD goes through ConvertReminderFile without a fault: it converts, or the
// run stops through the file-error report.
#include <cstdint>

#include "convert/reminder_conversion.h"
#include "fuzz/conversion_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tb::fuzzing::ConversionHarness harness;
    harness.Run({{"TB.RMD", std::string(reinterpret_cast<const char*>(data), size)}},
                [] { tb::ConvertReminderFile(); });
    return 0;
}
