// Any help file goes through the help viewer without a fault: the first
// input byte picks the topic, the rest is the file, paged forward past the
// history's depth and back. The viewer shows what it can, or the run stops
// through the file-error report.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/conversion_harness.h"
#include "platform/machine/virtual_machine.h"
#include "popups/help_viewer.h"
#include "screen/message_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tb::fuzzing::ConversionHarness harness;
    const uint16_t topic = size > 0 ? static_cast<uint16_t>(data[0] % 66) : 0;
    const std::string file =
        size > 0 ? std::string(reinterpret_cast<const char*>(data + 1), size - 1) : "";
    harness.Run({{"1989/.HLP", file}}, [topic] {
        std::string script;
        for (int i = 0; i < 20; ++i) script += "{PgDn}";
        for (int i = 0; i < 18; ++i) script += "9";
        script += "{Esc}";
        std::vector<tb::platform::ScriptKey> keys;
        std::string error;
        tb::platform::ParseKeyScript(script, keys, error);
        static_cast<tb::platform::VirtualMachine&>(tb::platform::TheMachine()).SetKeys(keys);
        tb::InitHelp();
        tb::MessageLines.CurrentTopic = topic;
        tb::ShowHelp();
    });
    return 0;
}
