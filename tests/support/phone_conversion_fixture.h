// A test fixture for the conversions of the data directory's files: a
// virtual machine and a fresh drive C: with the configured data directory
// C:\DATA\ and the fiscal-year directory below it current, as the run
// leaves them; keys come from the plain reader.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "layouts/config_record.h"
#include "oldwriter/old_data_set.h"
#include "oldwriter/old_data_set_writer.h"
#include "platform/dos/dos.h"
#include "screen/key_hook.h"
#include "screen/keyboard.h"
#include "support/machine_fixture.h"
#include "support/temp_drive.h"

namespace tb::testing {

class DataDirectoryFixture : public MachineFixture {
  protected:
    void SetUp() override {
        MachineFixture::SetUp();
        drive = std::make_unique<TempDrive>("data_directory");
        std::filesystem::create_directories(drive->Host("DATA/1989"));
        platform::ChangeDirectory("C:\\DATA\\1989");
        ASSERT_EQ(platform::TakeIoStatus(), 0);
        KeyHookUnit.KeyHook = [] { GetKey(); };
        // An end of the run outside a death test must fail the test, not
        // end the test program quietly with exit code 0.
        machine->OnExit = [](int code) {
            std::fprintf(stderr, "the run ended with exit code %d\n", code);
            std::abort();
        };
        ConfigUnit.Config.DataDirectory.Assign("C:\\DATA\\");
    }

    // Writes the data set's files with nothing else in the data directory.
    void Write(const oldwriter::OldDataSet& set) {
        std::filesystem::remove_all(drive->Host("DATA"));
        std::string error;
        ASSERT_TRUE(
            oldwriter::WriteOldDataSet(set, drive->Host("DATA"), drive->Host("DATA/1989"), error))
            << error;
    }

    // Whether a key was read since the event log held from events.
    bool KeyReadSince(std::size_t from) const {
        const std::vector<std::string>& events = machine->Events();
        for (std::size_t i = from; i < events.size(); ++i)
            if (events[i].starts_with("key ")) return true;
        return false;
    }

    // Logs the file name and the progress line at every record written.
    void LogProgressAtWrites(std::vector<std::string>& log) {
        platform::SetFileOpObserver({[this, &log](platform::FileOp op, const std::string& name) {
                                         if (op == platform::FileOp::Write)
                                             log.push_back(name + " " + Row(25).substr(0, 32));
                                         return int16_t{0};
                                     },
                                     {}});
    }

    // Makes the end of the run in a death test print the screen to stderr
    // and then end normally, which writes back what the files were sent,
    // so that the parent sees them as the run left them.
    void ShowScreenAtExit() {
        platform::VirtualMachine& vm = *machine;
        vm.OnExit = [&vm](int) {
            std::fputs(vm.ScreenText().c_str(), stderr);
            std::fflush(stderr);
        };
    }

    static bool Exists(const std::string& path) {
        return platform::FindEntry(path, platform::DosAttr::AnyFile).Status == 0;
    }

    std::unique_ptr<TempDrive> drive;
};

}  // namespace tb::testing
