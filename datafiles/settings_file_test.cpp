/*
 * Exercises SaveSettings from outside, through the files it leaves and the DOS operations it
 * performs. A file operation observer either logs the operations after they ran or, placed before
 * them, answers with an error status to make one fail. A save that fails ends the process, so
 * those saves run in a death test's child process while the parent inspects the drive afterwards.
 * The tests work on the global SettingsFile, which the fixture tests overwrite with a byte pattern
 * before they save.
 */
#include "datafiles/settings_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "errors/file_errors.h"
#include "support/machine_fixture.h"
#include "support/temp_drive.h"

namespace tb {
namespace {

// Byte i is i * 7 + 1 modulo 256: 1, 8, 15 and so on, up to 60 for byte 45 (316 - 256). Because 7
// is odd, no value repeats within 256 bytes, so a lost, doubled or swapped byte of the record
// changes the comparison.
std::string Pattern(std::size_t size) {
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>(i * 7 + 1);
    return bytes;
}

// The length is passed explicitly because the record holds zero bytes, at which a plain C string
// would end.
std::string SettingsBytes() {
    return {reinterpret_cast<const char*>(&SettingsFile.Settings), sizeof(SettingsFile.Settings)};
}

class SettingsFileTest : public testing::MachineFixture {
  protected:
    void SetUp() override {
        MachineFixture::SetUp();
        drive = std::make_unique<testing::TempDrive>("settings_file_test");
    }

    // The operations on Control.Fil and its work file, as "name op", in
    // order.
    void WatchOperations() {
        // The first hook, which could make an operation fail, stays empty; the second only looks
        // on. It captures this, so the observer must be removed before the fixture is destroyed.
        platform::SetFileOpObserver(
            {nullptr, [this](platform::FileOp op, const std::string& name, int16_t) {
                 if (name == "Control.Fil" || name == "Temp.Ctl") {
                     operations.push_back(name + " " + platform::FileOpName(op));
                 }
             }});
    }

    std::unique_ptr<testing::TempDrive> drive;
    std::vector<std::string> operations;
};

TEST_F(SettingsFileTest, SaveWritesAWorkFileOneByteAtATimeThenPutsItInPlace) {
    // Two rounds, because the save deletes a Control.Fil only where there is one.
    for (const bool oldFilePresent : {true, false}) {
        testing::EraseThroughDos("Control.Fil");
        // At 260 bytes the old file is longer than the 46-byte record, so a save that merely
        // overwrote its start would leave a tail and fail the comparison.
        if (oldFilePresent) drive->WriteHost("Control.Fil", std::string(4 * 65, '\x7F'));
        const std::string record = Pattern(SettingsRecordSize);
        std::memcpy(static_cast<void*>(&SettingsFile.Settings), record.data(),
                    sizeof(SettingsFile.Settings));
        operations.clear();
        WatchOperations();

        SaveSettings();
        // Removed before the checks below, whose own file operations on the same names would
        // otherwise join the list.
        platform::SetFileOpObserver({});

        EXPECT_EQ(testing::ReadBackThroughDos("Control.Fil"), record);
        EXPECT_FALSE(testing::ExistsThroughDos("Temp.Ctl"));
        // The exact sequence: one create, a seek and a write for each of the 46 bytes, the close,
        // the delete if there was an old file, and the rename. That makes 96 entries with an old
        // file and 95 without. The close must come before the delete, so that the old file goes
        // only when the new one is complete.
        std::vector<std::string> expected = {"Temp.Ctl create"};
        for (int k = 0; k < SettingsRecordSize; ++k) {
            expected.push_back("Temp.Ctl seek");
            expected.push_back("Temp.Ctl write");
        }
        expected.push_back("Temp.Ctl close");
        if (oldFilePresent) expected.push_back("Control.Fil delete");
        expected.push_back("Temp.Ctl rename");
        EXPECT_EQ(operations, expected) << oldFilePresent;
        // No status may be left pending, with or without an old file to delete.
        EXPECT_EQ(platform::TakeIoStatus(), 0);
    }
}

// The record as the run starts with it, seen in a process of its own: the
// data version, and 0 in every byte no conversion sets.
TEST(SettingsStartTest, RecordStartsWithTheDataVersionAndZeros) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // The threadsafe style starts the test program anew for the child, so the record is seen as
    // static initialisation left it, whatever tests ran before in this process. The previous style
    // is put back at the end for the other tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The comparison runs in the child and comes back only as its exit code, 0 for equal.
    EXPECT_EXIT(
        {
            std::string expected(SettingsRecordSize, '\0');
            expected[0] = 3;
            expected[1] = 5;
            std::_Exit(SettingsBytes() == expected ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

// Makes one operation on a file fail, runs the save and lets the death
// test see the screen.
void FailAndRun(platform::VirtualMachine& machine, const std::string& file,
                platform::FileOp failing, int occurrence, int16_t status) {
    // The death test matches its pattern against stderr, so the screen text is copied there when
    // the machine exits. The flush comes first because _Exit need not write out buffered output.
    machine.OnExit = [&machine](int code) {
        std::fputs(machine.ScreenText().c_str(), stderr);
        std::fflush(stderr);
        std::_Exit(code);
    };
    // The count is shared through a pointer because the hook captures by value and may be copied;
    // all copies then advance the same counter.
    auto seen = std::make_shared<int>(0);
    platform::SetFileOpObserver({[=](platform::FileOp op, const std::string& name) -> int16_t {
                                     if (name != file || op != failing) return 0;
                                     // Only the given occurrence fails: with 10, nine writes
                                     // return 0 and go ahead, and the tenth gets the status.
                                     return ++*seen == occurrence ? status : int16_t{0};
                                 },
                                 nullptr});
    SaveSettings();
    // Reached only when the save returns in spite of the failure; the pattern for the error text
    // then finds no match.
    std::fputs("the run went on\n", stderr);
    std::_Exit(1);
}

// Each failure names the file whose operation failed, and Control.Fil is
// afterwards the old file or the new one, whole; where it is gone, the
// work file holds the new record.
TEST_F(SettingsFileTest, FailuresEndTheRunNamingTheFileAndKeepAWholeControlFile) {
    struct Case {
        const char* Name;
        const char* File;
        platform::FileOp Failing;
        int Occurrence;
        int16_t Status;
        // Part of a regular expression, hence the escaped full stops in the cases.
        const char* Reason;
    };
    // The cases follow the order of the save, one for each kind of step that can fail, apart from
    // the seeks.
    const std::vector<Case> cases = {
        {"create, seen at the first write", "Temp.Ctl", platform::FileOp::Create, 1, 5,
         "File Access denied\\."},
        {"tenth write", "Temp.Ctl", platform::FileOp::Write, 10, 101, "Disk write error\\."},
        {"write-back at the close", "Temp.Ctl", platform::FileOp::Close, 1, 101,
         "Disk write error\\."},
        {"erase of the old file", "Control.Fil", platform::FileOp::Delete, 1, 5,
         "File Access denied\\."},
        {"rename of the work file", "Temp.Ctl", platform::FileOp::Rename, 1, 5,
         "File Access denied\\."},
    };
    // Old content and new record differ in length (130 against 46 bytes) as well as in bytes, so
    // they cannot be mistaken for each other.
    const std::string old = std::string(2 * 65, '\x41');
    const std::string record = Pattern(SettingsRecordSize);
    for (const Case& c : cases) {
        // The child's files stay on the drive, so each case first clears what the previous one
        // left.
        testing::EraseThroughDos("Temp.Ctl");
        testing::EraseThroughDos("Control.Fil");
        drive->WriteHost("Control.Fil", old);
        std::memcpy(static_cast<void*>(&SettingsFile.Settings), record.data(),
                    sizeof(SettingsFile.Settings));
        EXPECT_EXIT(FailAndRun(*machine, c.File, c.Failing, c.Occurrence, c.Status),
                    ::testing::ExitedWithCode(StoppedExitCode),
                    std::string("Error on File: ") + c.File + " +\n" + c.Reason)
            << c.Name;
        // Control.Fil may be gone only in the rename case, where the delete has already succeeded;
        // the earlier failures must leave the old bytes untouched.
        if (testing::ExistsThroughDos("Control.Fil")) {
            EXPECT_EQ(testing::ReadBackThroughDos("Control.Fil"), old) << c.Name;
        } else {
            EXPECT_EQ(testing::ReadBackThroughDos("Temp.Ctl"), record) << c.Name;
        }
    }
}

}  // namespace
}  // namespace tb
