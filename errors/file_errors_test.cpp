#include "errors/file_errors.h"

#include <memory>
#include <string>
#include <vector>

#include "support/machine_fixture.h"
#include "support/temp_drive.h"

namespace tb {
namespace {

TEST(IoStatusTextTest, KnownAndUnknownCodes) {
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
        EXPECT_EQ(IoStatusMessage.View(), text) << code;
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
    LastIoStatus = 77;
    platform::DosFile file;
    platform::AssignFile(file, "NEW.FIL", 4);
    platform::CreateFile(file);
    CheckFile(file);
    EXPECT_EQ(LastIoStatus, 0);
    platform::CloseFile(file);
    CheckFile(file);
    EXPECT_TRUE(machine->Events().empty()) << "no alarm";
    EXPECT_EQ(CharAt(23, 0), 0) << "nothing shown";
}

// On a failure the run ends: the death test watches a child process end.
void OpenMissingAndCheck(platform::VirtualMachine& machine, const std::string& name,
                         std::vector<std::string>* events) {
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
    EXPECT_EXIT(OpenMissingAndCheck(*machine, "MISSING.FIL", &events),
                ::testing::ExitedWithCode(StoppedExitCode),
                "Error on File: MISSING.FIL +\nFile not found\\. +\n" + alarm);
}

TEST_F(CheckFileTest, NameIsCutAtTheFirstBlank) {
    std::vector<std::string> events;
    EXPECT_EXIT(OpenMissingAndCheck(*machine, "MY FILE.FIL", &events),
                ::testing::ExitedWithCode(StoppedExitCode), "Error on File: MY +\n");
}

}  // namespace
}  // namespace tb
