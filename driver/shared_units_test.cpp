#include "driver/shared_units.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "convert/phone_conversion.h"
#include "convert/reminder_conversion.h"
#include "core/fiscal_year.h"
#include "datafiles/account_files.h"
#include "datafiles/category_cache.h"
#include "datafiles/settings_file.h"
#include "datafiles/summary_files.h"
#include "driver/banner.h"
#include "driver/configured_colours.h"
#include "driver/data_directory_prompt.h"
#include "driver/program_home.h"
#include "errors/file_errors.h"
#include "layouts/config_record.h"
#include "platform/dos/dos.h"
#include "support/machine_fixture.h"
#include "support/temp_drive.h"
#include "support/unit_states.h"

namespace tb {
namespace {

// One piece of a unit's state: how to read it and how to change it.
struct UnitState {
    std::string Name;
    std::function<std::string()> Read;
    std::function<void()> Change;
};

// Overwrites a global's bytes, also one the program reads through a const
// reference and changes only through its unit's procedures.
template <typename T>
void Scramble(const T& global) {
    std::memset(static_cast<void*>(&const_cast<T&>(global)), 0xA5, sizeof global);
}

// A plain global, read as its bytes and changed by overwriting them all.
template <typename T>
UnitState Plain(const char* name, const T& global) {
    static_assert(std::is_trivially_copyable_v<T>);
    return {
        name,
        [&global] { return std::string(reinterpret_cast<const char*>(&global), sizeof global); },
        [&global] { Scramble(global); }};
}

// A counted string: only its first Length characters are its value.
template <size_t N>
UnitState Text(const char* name, const CountedString<N>& global) {
    return {name, [&global] { return std::string(global.View()); },
            [&global] { Scramble(global); }};
}

// A file of a unit, changed by leaving it open under another name.
UnitState File(const char* name, platform::DosFile& file) {
    return {name,
            [&file] {
                return file.Name + "|" + std::to_string(file.RecordSize) + "|" +
                       std::to_string(static_cast<int>(file.Mode));
            },
            [&file, name] {
                platform::AssignFile(file, std::string(name, 8) + ".TMP", 7);
                platform::CreateFile(file);
            }};
}

// The units not yet keeping their state in one registered struct.
std::vector<UnitState> EveryUnitsState() {
    return {
        File("CategoryFile", CategoryFile),
        Plain("CategoryCount", CategoryCount),
        Plain("CategoryFileOpen", CategoryFileOpen),
        {"CategoryCache",
         [] {
             return std::to_string(CategoryCache.Count) + "|" +
                    std::to_string(CategoryCache.First == nullptr);
         },
         [] {
             CategoryRecord record{};
             AccessCategory(40, record, true);
         }},
        Plain("CodeToOrdinal", CodeToOrdinal),
        Plain("OrdinalToIndex", OrdinalToIndex),
        Plain("MainCategoryCount", MainCategoryCount),
        Plain("GroupsPosition", GroupsPosition),
        Plain("ItemsPosition", ItemsPosition),
        Plain("Config", Config),
        Plain("ConfigChanged", ConfigChanged),
        Plain("Settings", Settings),
        File("SummaryFile", SummaryFile),
        Plain("SummaryTotals", SummaryTotals),
        Plain("EmptySummary", EmptySummary),
        Plain("SummaryFilesOpen", SummaryFilesOpen),
        Plain("SummaryMonths", SummaryMonths),
        Plain("SummaryGroupsPosition", SummaryGroupsPosition),
        Plain("SummaryItemsPosition", SummaryItemsPosition),
        Plain("PhoneCount", PhoneCount),
        Plain("ReminderCount", ReminderCount),
        Plain("VersionMajor", VersionMajor),
        Plain("VersionMinor", VersionMinor),
        Text("VersionText", VersionText),
        Text("SerialText", SerialText),
        Plain("FunctionKeyLabels", FunctionKeyLabels),
        Text("SavedDirectory", SavedDirectory),
        Text("ProgramDirectory", ProgramDirectory),
    };
}

class SharedUnitsTest : public testing::MachineFixture {
  protected:
    void SetUp() override {
        MachineFixture::SetUp();
        drive = std::make_unique<testing::TempDrive>("shared_units");
    }
    void TearDown() override { StartSharedUnits(); }

    std::unique_ptr<testing::TempDrive> drive;
};

TEST_F(SharedUnitsTest, ASecondStartFindsEveryUnitAsTheFirstLeftIt) {
    const std::vector<UnitState> units = EveryUnitsState();
    std::vector<std::string> first;
    for (const UnitState& unit : units) first.push_back(unit.Read());

    for (const UnitState& unit : units) unit.Change();
    ASSERT_EQ(platform::TakeIoStatus(), 0) << "the files were left open";
    for (size_t i = 0; i < units.size(); ++i) {
        ASSERT_NE(units[i].Read(), first[i]) << units[i].Name << " was not changed";
    }

    StartSharedUnits();
    for (size_t i = 0; i < units.size(); ++i) {
        EXPECT_EQ(units[i].Read(), first[i]) << units[i].Name;
    }
}

TEST_F(SharedUnitsTest, ASecondStartSetsEveryRegisteredUnitStateWhole) {
    ASSERT_FALSE(RegisteredUnitStates().empty());
    EXPECT_EQ(testing::StatesStartLeavesOut(RegisteredUnitStates(), StartSharedUnits),
              std::vector<std::string>{});
}

TEST_F(SharedUnitsTest, ASecondStartUndoesEveryRegisteredUnitPart) {
    ASSERT_FALSE(RegisteredUnitParts().empty());
    EXPECT_EQ(testing::PartsStartLeavesOut(RegisteredUnitParts(), StartSharedUnits),
              std::vector<std::string>{});
    EXPECT_EQ(platform::TakeIoStatus(), 0);
}

// A unit made here: its start-up sets its fields one by one, and the one
// added last is left out; the walk over the states finds it.
struct SmallUnitState {
    uint16_t Count = 0;
    uint8_t Mode = 1;
    uint8_t AddedLater = 0;
};
SmallUnitState SmallUnit;

TEST(UnitStatesTest, AFieldLeftOutOfItsStartUpIsFound) {
    std::vector<RegisteredUnitState> states;
    const std::vector<std::string> none;
    const std::vector<std::string> found = {"small_unit at byte 3"};
    states.push_back({"small_unit", std::as_writable_bytes(std::span(&SmallUnit, 1))});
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
