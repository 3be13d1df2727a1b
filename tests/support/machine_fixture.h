// A test fixture with a virtual machine installed and every unit started,
// as the run starts them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "driver/shared_units.h"
#include "platform/machine/virtual_machine.h"
#include "screen/key_hook.h"
#include "screen/message_lines.h"
#include "screen/video.h"

namespace tb::testing {

class MachineFixture : public ::testing::Test {
  protected:
    void SetUp() override { Start(platform::DisplayAdapter::Ega); }

    void Start(platform::DisplayAdapter adapter) {
        machine = std::make_unique<platform::VirtualMachine>(adapter);
        platform::DateTime start;
        start.Year = 1989;
        start.Month = 12;
        start.Day = 21;
        start.DayOfWeek = 4;
        start.Hour = 15;
        start.Minute = 7;
        machine->SetClock(start);
        // A run that ends unexpectedly must not end the test program with
        // exit code 0, which would count as a pass; death tests that expect
        // the end set their own.
        machine->OnExit = [](int code) {
            std::fprintf(stderr, "the run ended with exit code %d\n", code);
            std::abort();
        };
        platform::InstallMachine(*machine);
        StartSharedUnits();
        // The banner the start-up drew is wiped: a test sees only what it draws.
        machine->CellsToWrite().fill(0);
    }

    // Types keys in the machine's notation; fails the test on a bad script.
    void Type(const std::string& script) {
        std::vector<platform::ScriptKey> keys;
        std::string error;
        ASSERT_TRUE(platform::ParseKeyScript(script, keys, error)) << error;
        machine->SetKeys(std::move(keys));
    }

    uint8_t CharAt(int row, int col) const { return machine->Cells()[(row * 80 + col) * 2]; }
    uint8_t AttrAt(int row, int col) const { return machine->Cells()[(row * 80 + col) * 2 + 1]; }
    // The raw characters of count cells from a 1-based row and column.
    std::string Cells(int row, int col, int count) const {
        std::string text;
        for (int i = 0; i < count; ++i) text += static_cast<char>(CharAt(row - 1, col - 1 + i));
        return text;
    }
    // Screen row (1-based) as UTF-8 text.
    std::string Row(int row) const { return machine->Row(row - 1); }

    std::unique_ptr<platform::VirtualMachine> machine;
};

}  // namespace tb::testing
