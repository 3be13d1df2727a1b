// A test fixture for the amount entry and the calculator: the screen units
// started, a key reader that keeps the screen of every wait for a key, the
// print control and the calculator at their start values, and a fresh
// directory as drive C: that the printed tape goes to.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/real6.h"
#include "platform/dos/dos.h"
#include "popups/calculator.h"
#include "popups/print_control.h"
#include "screen/key_hook.h"
#include "screen/keyboard.h"
#include "support/machine_fixture.h"
#include "support/temp_drive.h"

namespace tb::testing {

// Video memory as it stood at each wait for a key, oldest first.
inline std::vector<std::array<uint8_t, platform::VideoBytes>> WaitScreens;
// Keys still to come. The reader hands the machine one at a time, so that
// no key is waiting while a tape line prints (the printer's ESC check would
// take it).
inline std::deque<platform::ScriptKey> KeysToCome;

inline void RecordingReader() {
    auto& machine = static_cast<platform::VirtualMachine&>(platform::TheMachine());
    WaitScreens.push_back(machine.Cells());
    if (!KeysToCome.empty()) {
        machine.SetKeys({KeysToCome.front()});
        KeysToCome.pop_front();
    }
    GetKey();
}

inline Real6 Amount(std::string_view text) {
    Real6 value = Real6Zero;
    Real6FromDecimal(text, value);
    return value;
}

inline std::string Text(const Real6& value) {
    return Real6ToFixed(value, 2);
}

class CalculatorFixture : public MachineFixture {
  protected:
    static constexpr const char* TapeFile = "C:\\TAPE.TXT";

    void SetUp() override {
        MachineFixture::SetUp();
        drive = std::make_unique<testing::TempDrive>("calculator");
        // The calculator in its own start-up place and colours, not as the
        // layout tables built it from a configuration not yet loaded.
        InitCalculator();
        PrintControl.OutputName.Assign(TapeFile);
        KeyHookUnit.KeyHook = RecordingReader;
        WaitScreens.clear();
        KeysToCome.clear();
        // A wait the test typed no key for fails the test and gets an ESC,
        // which leaves the entry and the calculator.
        machine->OnKeysExhausted = [this] {
            ADD_FAILURE() << "an unexpected wait for a key";
            if (++unexpectedWaits > 20) std::abort();
            Type("{Esc}");
        };
    }

    void TearDown() override {
        ClosePrinter();
        drive.reset();
    }

    // Keys in the machine's notation, for the reader to hand out.
    void Press(const std::string& script) {
        std::vector<platform::ScriptKey> keys;
        std::string error;
        ASSERT_TRUE(platform::ParseKeyScript(script, keys, error)) << error;
        KeysToCome.insert(KeysToCome.end(), keys.begin(), keys.end());
    }

    std::string ReadBack(std::string_view name) { return testing::ReadBackThroughDos(name); }

    bool FileExists(std::string_view name) {
        return platform::FindEntry(name, platform::DosAttr::AnyFile).Status == 0;
    }

    // How often the machine logged this event ("tone 100 100").
    long Count(const std::string& event) const {
        const auto& events = machine->Events();
        return std::count(events.begin(), events.end(), event);
    }

    // The characters of count cells from a 1-based row and column, as the
    // screen of a wait for a key showed them.
    static std::string WaitCells(std::size_t wait, int row, int col, int count) {
        const auto& video = WaitScreens.at(wait);
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += static_cast<char>(video[((row - 1) * 80 + col - 1 + i) * 2]);
        }
        return text;
    }
    static uint8_t WaitAttr(std::size_t wait, int row, int col) {
        return WaitScreens.at(wait)[((row - 1) * 80 + col - 1) * 2 + 1];
    }

    std::unique_ptr<testing::TempDrive> drive;
    int unexpectedWaits = 0;
};

}  // namespace tb::testing
