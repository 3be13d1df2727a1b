#include "driver/shared_units.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/unit_state.h"
#include "platform/dos/dos.h"
#include "screen/message_lines.h"
#include "support/machine_fixture.h"
#include "support/temp_drive.h"
#include "support/unit_states.h"

namespace tb {
namespace {

class SharedUnitsTest : public testing::MachineFixture {
  protected:
    void SetUp() override {
        MachineFixture::SetUp();
        drive = std::make_unique<testing::TempDrive>("shared_units");
    }
    void TearDown() override { StartSharedUnits(); }

    // A fresh process's start: the DOS layer, then the shared units.
    void StartAll() {
        ASSERT_TRUE(platform::InitDos({{'C', drive->Root()}}, "C:\\"));
        StartSharedUnits();
    }

    std::unique_ptr<testing::TempDrive> drive;
};

TEST_F(SharedUnitsTest, ASecondStartSetsEveryRegisteredUnitStateWhole) {
    ASSERT_FALSE(RegisteredUnitStates().empty());
    EXPECT_EQ(testing::StatesStartLeavesOut(RegisteredUnitStates(), [this] { StartAll(); }),
              std::vector<std::string>{});
}

TEST_F(SharedUnitsTest, ASecondStartUndoesEveryRegisteredUnitPart) {
    ASSERT_FALSE(RegisteredUnitParts().empty());
    EXPECT_EQ(testing::PartsStartLeavesOut(RegisteredUnitParts(), [this] { StartAll(); }),
              std::vector<std::string>{});
    EXPECT_EQ(platform::TakeIoStatus(), 0);
}

// A unit made here: its start-up sets its fields one by one, and the one
// added last is left out; the walk over the states finds it.
struct SmallUnitState {
    uint16_t Count = 0;
    uint8_t Mode = 1;
    uint8_t AddedLater = 0;
    bool operator==(const SmallUnitState&) const = default;
};
SmallUnitState SmallUnit;

TEST(UnitStatesTest, AFieldLeftOutOfItsStartUpIsFound) {
    std::vector<RegisteredUnitState> states;
    const std::vector<std::string> none;
    const std::vector<std::string> found = {"small_unit at byte 3"};
    states.push_back(UnitStateRecord("small_unit", SmallUnit));
    EXPECT_EQ(testing::StatesStartLeavesOut(states, [] { SmallUnit = {}; }), none);
    EXPECT_EQ(testing::StatesStartLeavesOut(states,
                                            [] {
                                                SmallUnit.Count = 0;
                                                SmallUnit.Mode = 1;
                                            }),
              found);
}

// A part made here, and a start-up that undoes it only while told to.
std::vector<int> SmallList;
bool StartEmptiesSmallList = true;

TEST(UnitStatesTest, APartItsStartUpLeavesChangedIsFound) {
    const std::vector<RegisteredUnitPart> parts = {
        {"small_unit", "SmallList", [] { return std::to_string(SmallList.size()); },
         [] { SmallList.push_back(7); }},
    };
    const auto start = [] {
        if (StartEmptiesSmallList) SmallList.clear();
    };
    EXPECT_EQ(testing::PartsStartLeavesOut(parts, start), std::vector<std::string>{});
    StartEmptiesSmallList = false;
    EXPECT_EQ(testing::PartsStartLeavesOut(parts, start),
              std::vector<std::string>{"small_unit SmallList left as 1"});
}

TEST_F(SharedUnitsTest, ASecondStartForgetsWhatWasLastDrawnAndShown) {
    // Message line 1 is not drawn again over itself, and line 2 only where
    // its characters changed: after a fresh start on a wiped screen both
    // must be drawn whole, not taken as still there.
    ShowMessageLines("Processing CONTROL file.", "Processing record     1 of     2");
    machine->CellsToWrite().fill(0);
    StartSharedUnits();
    machine->CellsToWrite().fill(0);
    ShowMessageLines("Processing CONTROL file.", "Processing record     2 of     2");
    EXPECT_EQ(Row(24).substr(0, 24), "Processing CONTROL file.");
    EXPECT_EQ(Row(25).substr(0, 32), "Processing record     2 of     2");
}

TEST_F(SharedUnitsTest, TheDosStartForgetsTheObserver) {
    int seen = 0;
    platform::SetFileOpObserver(
        {{}, [&seen](platform::FileOp, const std::string&, int16_t) { ++seen; }});
    ASSERT_TRUE(platform::InitDos({{'C', drive->Root()}}, "C:\\"));
    platform::MakeDirectory("NEW");
    EXPECT_EQ(platform::TakeIoStatus(), 0);
    EXPECT_EQ(seen, 0);
}

}  // namespace
}  // namespace tb
