/*
 * Tests the status texts and the three checks against a virtual machine and a temporary drive.
 * Cases that return are checked in the test's own process, mostly by the status and the empty
 * message row. Cases that end the run are death tests: a child process repeats the operation, its
 * OnExit handler prints the screen to stderr, and the parent matches exit code and text. Some
 * failures are injected through the file observer.
 */
#include "errors/file_errors.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/machine_fixture.h"
#include "support/temp_drive.h"

namespace tb {
namespace {

TEST(IoStatusTextTest, KnownAndUnknownCodes) {
    // The codes are plain numbers rather than DosStatus names, so that a changed constant is
    // noticed. 150, 8 and -1 have no words and fall back to the number.
    const std::vector<std::pair<int16_t, std::string>> cases = {
        {2, "File not found."},
        {3, "Path not found."},
        {5, "File Access denied."},
        {15, "Invalid drive number."},
        {17, "Cannot rename accross drives"},
        {34, "Assing to std files not allowed"},
        {100, "Disk read error."},
        {101, "Disk write error."},
        {145, "Seek beyond EOF"},
        {255, "File disappeared"},
        {150, "I/O Error #150"},
        {8, "I/O Error #8"},
        {-1, "I/O Error #-1"},
    };
    for (const auto& [code, text] : cases) {
        IoStatusText(code);
        EXPECT_EQ(FileErrors.IoStatusMessage.View(), text) << code;
    }
}

class CheckFileTest : public testing::MachineFixture {
  protected:
    void SetUp() override {
        MachineFixture::SetUp();
        drive = std::make_unique<testing::TempDrive>("check_file_test");
    }
    std::unique_ptr<testing::TempDrive> drive;
};

TEST_F(CheckFileTest, SuccessChangesOnlyTheLastStatus) {
    // A leftover value, to show that success writes 0 and does not merely leave the field alone.
    FileErrors.LastIoStatus = 77;
    platform::DosFile file;
    platform::AssignFile(file, "NEW.FIL", 4);
    platform::CreateFile(file);
    CheckFile(file);
    EXPECT_EQ(FileErrors.LastIoStatus, 0);
    platform::CloseFile(file);
    CheckFile(file);
    EXPECT_TRUE(machine->Events().empty()) << "no alarm";
    EXPECT_EQ(CharAt(23, 0), 0) << "nothing shown";
}

// Only a file that is not there is absent; one that is there but cannot be
// opened ends the run under its name, with the reason of its open.
TEST_F(CheckFileTest, AnOptionalFileIsAbsentOnlyWhenNothingIsThere) {
    drive->WriteHost("THERE.FIL", "x");
    std::filesystem::create_directories(drive->Host("DIR.FIL"));
    struct Case {
        const char* name;
        int16_t injected;  // the status the open is made to fail with; 0 for none
        bool open;
    };
    const std::vector<Case> absent = {
        {"MISSING.FIL", 0, false},
        {"NODIR\\MISSING.FIL", 0, false},
        {"THERE.FIL", 0, true},
    };
    for (const Case& c : absent) {
        // The observer's result becomes the status of the operation, and 0 lets it run. The case
        // is captured by value, so the observer does not depend on the vector.
        platform::SetFileOpObserver(
            {[c](platform::FileOp, const std::string&) { return c.injected; }, nullptr});
        platform::DosFile file;
        platform::AssignFile(file, c.name, 1);
        platform::OpenFile(file, platform::FileMode::ReadOnly);
        EXPECT_EQ(CheckOptionalOpen(file), c.open) << c.name;
        // The check must have taken the status: one left pending would make the next open be
        // skipped.
        EXPECT_EQ(platform::TakeIoStatus(), 0) << c.name;
        platform::OpenFile(file, platform::FileMode::ReadOnly);
        EXPECT_EQ(OpenFoundNoFile(file), !c.open) << c.name;
        EXPECT_EQ(platform::TakeIoStatus(), 0) << c.name;
    }
    // Each case fails NoFileAfter in its own way. DIR.FIL exists as a directory; MISSING.FIL is
    // absent, but AccessDenied is not a not-found status; THERE.FIL gets a not-found status, yet
    // its entry is there; WriteFailed is neither a not-found status nor met by a missing file.
    const std::vector<Case> stops = {
        {"DIR.FIL", 0, false},
        {"MISSING.FIL", platform::DosStatus::AccessDenied, false},
        {"THERE.FIL", platform::DosStatus::FileNotFound, false},
        {"THERE.FIL", platform::DosStatus::WriteFailed, false},
    };
    // Where CheckOptionalOpen stops, OpenFoundNoFile leaves the failure to
    // a second open: no file missing, nothing shown, the status taken.
    for (const Case& c : stops) {
        platform::SetFileOpObserver(
            {[c](platform::FileOp, const std::string&) { return c.injected; }, nullptr});
        platform::DosFile file;
        platform::AssignFile(file, c.name, 1);
        platform::OpenFile(file, platform::FileMode::ReadOnly);
        EXPECT_FALSE(OpenFoundNoFile(file)) << c.name << " " << c.injected;
        EXPECT_EQ(platform::TakeIoStatus(), 0) << c.name;
        EXPECT_EQ(CharAt(23, 0), 0) << c.name << ": nothing shown";
    }
    for (const Case& c : stops) {
        // Rows 23 and 24 hold the two message lines; on stderr the parent can match them. _Exit
        // passes on the run's code and skips the child's destructors and exit handlers.
        machine->OnExit = [this](int code) {
            std::fprintf(stderr, "%s\n%s\n", machine->Row(23).c_str(), machine->Row(24).c_str());
            std::_Exit(code);
        };
        // The expected reason is composed by the same function the report uses, so the case tests
        // which status is reported, not its wording. DIR.FIL injects nothing, and its open is
        // expected to fail with AccessDenied.
        IoStatusText(c.injected == 0 ? platform::DosStatus::AccessDenied : c.injected);
        const std::string reason(FileErrors.IoStatusMessage.View());
        // Code 99 is reached only when CheckOptionalOpen returns, and it fails the case because
        // StoppedExitCode is 1.
        EXPECT_EXIT(
            {
                platform::SetFileOpObserver(
                    {[c](platform::FileOp, const std::string&) { return c.injected; }, nullptr});
                platform::DosFile file;
                platform::AssignFile(file, c.name, 1);
                platform::OpenFile(file, platform::FileMode::ReadOnly);
                CheckOptionalOpen(file);
                std::_Exit(99);
            },
            ::testing::ExitedWithCode(StoppedExitCode),
            std::string("Error on File: ") + c.name + " +\n" + reason)
            << c.name << " " << c.injected;
    }
    // Otherwise the last case's WriteFailed would still be injected into later file operations.
    platform::SetFileOpObserver({});
}

// On a failure the run ends: the death test watches a child process end.
void OpenMissingAndCheck(platform::VirtualMachine& machine, const std::string& name,
                         std::vector<std::string>* events) {
    // This runs in the child, so the vector it fills is the child's copy and the parent's stays
    // empty. The events reach the parent through stderr.
    machine.OnExit = [&machine, events](int code) {
        *events = machine.Events();
        std::string screen = machine.ScreenText();
        std::fputs(screen.c_str(), stderr);
        for (const std::string& event : *events) std::fprintf(stderr, "%s\n", event.c_str());
        std::fflush(stderr);
        std::_Exit(code);
    };
    platform::DosFile file;
    platform::AssignFile(file, name, 10);
    platform::OpenFile(file, platform::FileMode::ReadOnly);
    CheckFile(file);
}

TEST_F(CheckFileTest, FailureShowsTheFileAndReasonThenAlarmsAndExitsOne) {
    std::vector<std::string> events;
    // The child's stderr holds the screen and then the events.
    std::string alarm;
    for (int i = 0; i < 6; ++i) alarm += "tone 100 600\nwait 300\n";
    alarm += "wait 2000\nexit 1\n";
    // In the pattern, a blank and a plus take up the padding that follows the text on its row.
    EXPECT_EXIT(OpenMissingAndCheck(*machine, "MISSING.FIL", &events),
                ::testing::ExitedWithCode(StoppedExitCode),
                "Error on File: MISSING.FIL +\nFile not found\\. +\n" + alarm);
}

TEST_F(CheckFileTest, NameIsCutAtTheFirstBlank) {
    std::vector<std::string> events;
    // The file is opened under its full name, and only the shown name is cut. The pattern allows
    // nothing but blanks between MY and the end of the row, so the full name would not match.
    EXPECT_EXIT(OpenMissingAndCheck(*machine, "MY FILE.FIL", &events),
                ::testing::ExitedWithCode(StoppedExitCode), "Error on File: MY +\n");
}

// A failure left pending by one file and checked with another: the report
// names the file whose operation failed, and where file checks are asserted
// the check ends the process at once, so that the call is mended.
TEST_F(CheckFileTest, AFailureIsReportedUnderTheFileWhoseOperationFailed) {
    auto checkTheOtherFile = [this] {
        machine->OnExit = [this](int code) {
            std::fputs(machine->ScreenText().c_str(), stderr);
            std::fflush(stderr);
            std::_Exit(code);
        };
        platform::DosFile missing;
        platform::DosFile other;
        platform::AssignFile(missing, "MISSING.FIL", 10);
        platform::AssignFile(other, "OTHER.FIL", 10);
        platform::OpenFile(missing, platform::FileMode::ReadOnly);
        platform::OpenFile(other, platform::FileMode::ReadOnly);  // skipped: a status is pending
        CheckFile(other);
    };
    if (platform::FileChecksAsserted) {
        EXPECT_DEATH(checkTheOtherFile(),
                     "file check of OTHER.FIL after an operation on MISSING.FIL");
    } else {
        EXPECT_EXIT(checkTheOtherFile(), ::testing::ExitedWithCode(StoppedExitCode),
                    "Error on File: MISSING.FIL +\nFile not found\\.");
    }
}

}  // namespace
}  // namespace tb
