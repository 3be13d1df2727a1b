// Runs one conversion, or another reader of input files, in-process on
// files made from a fuzzer's input: a virtual machine whose end of process
// unwinds back to the harness, a temporary drive C: with the data directory
// C:\DATA and the fiscal year C:\DATA\1989, and the units started afresh
// for every input.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "driver/config_file.h"
#include "driver/shared_units.h"
#include "layouts/config_record.h"
#include "platform/dos/dos.h"
#include "platform/machine/virtual_machine.h"
#include "screen/key_hook.h"
#include "screen/keyboard.h"

namespace tb::fuzzing {

// Thrown by the machine's end of process: the run stopped, as it may.
struct RunEnded {};

// Cuts the input into count pieces: each but the last is led by a 16-bit
// little-endian length.
inline std::vector<std::string> SplitInput(const uint8_t* data, size_t size, int count) {
    std::vector<std::string> pieces;
    size_t at = 0;
    for (int i = 0; i < count - 1; ++i) {
        size_t length = 0;
        if (at + 2 <= size) length = data[at] | data[at + 1] << 8;
        at = at + 2 <= size ? at + 2 : size;
        length = std::min(length, size - at);
        pieces.emplace_back(reinterpret_cast<const char*>(data + at), length);
        at += length;
    }
    pieces.emplace_back(reinterpret_cast<const char*>(data + at), size - at);
    return pieces;
}

class ConversionHarness {
  public:
    ConversionHarness() {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/tbfuzz_XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        root_ = pattern;
        machine_.OnExit = [](int) { throw RunEnded{}; };
        machine_.OnKeysExhausted = [] { throw RunEnded{}; };
        machine_.KeepEvents(false);
        tb::platform::InstallMachine(machine_);
    }
    ~ConversionHarness() { std::filesystem::remove_all(root_); }

    // Writes the files, the names relative to the data directory, and runs
    // the conversion with the fiscal-year directory current.
    template <typename Conversion>
    void Run(const std::vector<std::pair<std::string, std::string>>& files, Conversion conversion) {
        std::filesystem::remove_all(root_ + "/DATA");
        std::filesystem::create_directories(root_ + "/DATA/1989");
        for (const auto& [name, bytes] : files) {
            std::ofstream(root_ + "/DATA/" + name, std::ios::binary) << bytes;
        }
        if (!tb::platform::InitDos({{'C', root_}}, "C:\\DATA\\1989")) std::abort();
        StartUnits();
        try {
            conversion();
        } catch (const RunEnded&) {
        }
        // A stopped run leaves its files open, as a process end would close
        // them; a fresh start lets go of them before the next input.
        StartSharedUnits();
    }

  private:
    // Every unit started afresh, then what the run has set up by the time
    // it converts: the plain key reader, the configuration's defaults.
    void StartUnits() {
        std::vector<tb::platform::ScriptKey> keys;
        std::string error;
        tb::platform::ParseKeyScript("yyyyyyyy", keys, error);
        machine_.SetKeys(keys);
        StartSharedUnits();
        KeyHookUnit.KeyHook = [] { GetKey(); };
        SetConfigDefaults();
        ConfigUnit.Config.DataDirectory.Assign("C:\\DATA\\");
    }

    std::string root_;
    tb::platform::VirtualMachine machine_;
};

}  // namespace tb::fuzzing
