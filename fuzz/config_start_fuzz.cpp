// Any TB.CFG goes through the start-up and the pop-up tools without a
// fault: the first input byte picks the keys, the rest is the file. The
// run loads the file, applies its colours, and at the data-directory
// prompt opens the calculator, the date picker, the printer set-up (which
// may save the file again) and help, then leaves with Esc; or it stops
// through the file-error report.
#include <cstdint>
#include <string>
#include <vector>

#include "driver/upgrade_run.h"
#include "fuzz/conversion_harness.h"
#include "platform/dos/dos.h"
#include "platform/machine/virtual_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tb::fuzzing::ConversionHarness harness;
    static const char* const Scripts[] = {
        "{F10}5+3={Esc}{F9}{Enter}{S-F1}{Esc}{F1}{Esc}{Esc}",
        "{S-F1}l72{Enter}{Esc}{F10}12/7={Esc}{Esc}",
        "{F9}{Right}{Down}{Enter}{F1}{PgDn}{PgDn}{Esc}{Esc}",
        "{Enter}{F10}9*9={Esc}{Esc}",
    };
    const size_t pick = size > 0 ? data[0] % std::size(Scripts) : 0;
    const std::string config =
        size > 0 ? std::string(reinterpret_cast<const char*>(data + 1), size - 1) : "";
    // The program directory is the drive's root, which stays from one input
    // to the next (the run locks it for as long as the process lives).
    harness.Run({{"../TB.EXE", "stand-in"}, {"../TB.CFG", config}}, [pick] {
        std::vector<tb::platform::ScriptKey> keys;
        std::string error;
        tb::platform::ParseKeyScript(Scripts[pick], keys, error);
        static_cast<tb::platform::VirtualMachine&>(tb::platform::TheMachine()).SetKeys(keys);
        tb::platform::SetProgramEnvironment({"TB=C:\\"});
        tb::RunUpgrade({true, {}});
    });
    return 0;
}
