/*
 * These tests drive the devices through the public file calls and check both the statuses and what
 * arrives on the host. The environment settings choose each device's target, and the Send helper
 * runs one whole create, write and close cycle. They cover name matching, discarding, host files
 * emptied or continued, and pipes.
 */
#include "platform/dos/dos_devices.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "support/dos_fixture.h"

namespace tb::platform {
namespace {

class DosDevicesTest : public testing::DosFixture {
  protected:
    void SetUp() override {
        DosFixture::SetUp();
        // The environment belongs to the whole process: a setting from the shell or an earlier
        // test would send output elsewhere and break the discard checks.
        for (const char* name : Settings) unsetenv(name);
    }
    void TearDown() override {
        for (const char* name : Settings) unsetenv(name);
        DosFixture::TearDown();
    }

    // Opens name, sends text one byte per record, closes; the statuses of
    // the open, the writes and the close, in order, that were not 0.
    std::vector<int16_t> Send(const std::string& name, const std::string& text) {
        std::vector<int16_t> failures;
        auto note = [&failures] {
            // Fetching the status after each step also clears it; left pending, it would make the
            // later operations do nothing, and their own failures would not be listed.
            if (int16_t status = TakeIoStatus(); status != DosStatus::Ok)
                failures.push_back(status);
        };
        DosFile file;
        AssignFile(file, name, 1);
        CreateFile(file);
        note();
        for (char ch : text) {
            WriteRecord(file, &ch);
            note();
        }
        CloseFile(file);
        note();
        return failures;
    }

    static constexpr const char* Settings[] = {"TBUPGRADE_LPT1", "TBUPGRADE_LPT2", "TBUPGRADE_LPT3",
                                               "TBUPGRADE_COM1", "TBUPGRADE_COM2"};
};

TEST_F(DosDevicesTest, DeviceNamesInAnyCaseDirectoryOrExtension) {
    for (const char* name : {"NUL", "nul", "Prn", "LPT1", "lpt2.txt", "LPT3", "COM1.DAT", "com2"}) {
        EXPECT_TRUE(IsDeviceName(name)) << name;
    }
    // Near misses: a longer or shorter base name must not match, and ".NUL" has an empty base.
    for (const char* name : {"NULL", "LPT4", "COM3", "CON", "PRN1", "XNUL", ".NUL", ""}) {
        EXPECT_FALSE(IsDeviceName(name)) << name;
    }
}

TEST_F(DosDevicesTest, UnsetDevicesAndNulDiscardWhatTheyAreSent) {
    setenv("TBUPGRADE_LPT1", Host("printed").c_str(), 1);
    for (const char* name : {"NUL", "c:\\no\\such\\dir\\nul.txt", "COM1", "lpt3"}) {
        EXPECT_TRUE(Send(name, "text\r\n").empty()) << name;
    }
    EXPECT_TRUE(List().empty()) << "no file appears, not even for NUL with LPT1 set";

    DosFile file;
    AssignFile(file, "NUL", 4);
    OpenFile(file, FileMode::ReadOnly);
    ASSERT_EQ(TakeIoStatus(), DosStatus::Ok);
    char record[4];
    ReadRecord(file, record);
    EXPECT_EQ(TakeIoStatus(), DosStatus::ReadPastEnd);
    // No status is fetched after the seek or the size, so a failure in either would stay pending
    // and show at the check after the close.
    SeekRecord(file, 3);
    EXPECT_EQ(FileSizeRecords(file), 0);
    CloseFile(file);
    EXPECT_EQ(TakeIoStatus(), DosStatus::Ok);
    EraseFile(file);
    EXPECT_EQ(TakeIoStatus(), DosStatus::AccessDenied);
}

TEST_F(DosDevicesTest, APrinterSettingNamesAFileThatEachRunStartsAfresh) {
    WriteHost("printed", "from an earlier run\n");
    setenv("TBUPGRADE_LPT1", Host("printed").c_str(), 1);
    EXPECT_TRUE(Send("LPT1", "one\r\n").empty());
    EXPECT_EQ(ReadHost("printed"), "one\r\n");
    EXPECT_TRUE(Send("prn", "two\r\n").empty()) << "PRN is LPT1";
    EXPECT_EQ(ReadHost("printed"), "one\r\ntwo\r\n");
    // InitDos forgets the started files, so the same process behaves like a new run and "three"
    // replaces the earlier two lines.
    ASSERT_TRUE(InitDos({{'C', root}}, "C:\\"));
    EXPECT_TRUE(Send("lpt1.prn", "three\r\n").empty());
    EXPECT_EQ(ReadHost("printed"), "three\r\n");

    setenv("TBUPGRADE_COM2", Host("no/such/dir/out").c_str(), 1);
    // The open fails with 2, then the single write and the close each find no open file and give
    // 103: three entries for one byte.
    EXPECT_EQ(Send("COM2", "x"), (std::vector<int16_t>{DosStatus::FileNotFound, DosStatus::NotOpen,
                                                       DosStatus::NotOpen}));
}

TEST_F(DosDevicesTest, APipeSettingSendsTheOutputToACommand) {
    std::string out = Host("piped");
    setenv("TBUPGRADE_LPT2", ("|cat > '" + out + "'").c_str(), 1);
    // Closing the sink waits for the command to end, so the file is complete when it is read next.
    EXPECT_TRUE(Send("LPT2", "through the pipe\r\n").empty());
    EXPECT_EQ(ReadHost("piped"), "through the pipe\r\n");

    // A command that reads nothing: the writes fail once the pipe is full
    // and the reader gone, and the program is not killed for it.
    setenv("TBUPGRADE_COM1", "|true", 1);
    // 1 << 20 is 1,048,576 one-byte records, enough to overrun the stream's buffer. How many
    // writes fail depends on timing, so only the first failure is compared.
    std::vector<int16_t> failures = Send("COM1", std::string(1 << 20, 'x'));
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(failures.front(), DosStatus::WriteFailed);
}

}  // namespace
}  // namespace tb::platform
