#include "platform/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_drive.h"

namespace tb::platform {
namespace {

namespace fs = std::filesystem;

// What reading each kind of name gives: the bytes of a regular file, and
// for the rest the reason, with the buffer left for the next file.
TEST(HostFileTest, ReadingSaysWhyAFileCannotBeRead) {
    testing::TempDrive drive("host_file");
    drive.WriteHost("REAL.FIL", "abc");
    fs::create_directory(drive.Host("DIR"));
    ASSERT_EQ(::mkfifo(drive.Host("FIFO").c_str(), 0600), 0);
    { std::ofstream(drive.Host("HUGE.FIL")); }
    // Sparse: no space is taken.
    fs::resize_file(drive.Host("HUGE.FIL"), uint64_t{40} << 30);
    fs::create_symlink("GONE", drive.Host("DANGLING"));

    const struct {
        std::string Name;
        std::string Reason;
    } cases[] = {
        {"MISSING", "No such file or directory"},
        {"DANGLING", "No such file or directory"},
        {"DIR", "not a regular file"},
        {"FIFO", "not a regular file"},
        {"HUGE.FIL", "42949672960 bytes, larger than any file of the suite can be"},
    };
    std::vector<uint8_t> bytes;
    for (const auto& c : cases) {
        std::string reason;
        EXPECT_FALSE(ReadHostFile(drive.Host(c.Name), bytes, reason)) << c.Name;
        EXPECT_EQ(reason, c.Reason) << c.Name;
        std::string none;
        ASSERT_TRUE(ReadHostFile(drive.Host("REAL.FIL"), bytes, none)) << none;
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abc");
    }
}

// A full disk is named as such, not as an input/output error.
TEST(HostFileTest, ACopyOntoAFullDiskSaysNoSpaceIsLeft) {
    testing::TempDrive drive("host_copy");
    drive.WriteHost("FROM", std::string(200000, 'x'));
    const int from = ::open(drive.Host("FROM").c_str(), O_RDONLY);
    const int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(from, 0);
    ASSERT_GE(full, 0);
    std::string reason;
    EXPECT_FALSE(CopyDescriptor(from, full, reason));
    EXPECT_EQ(reason, "No space left on device");
    ::close(from);
    ::close(full);

    EXPECT_TRUE(CopyHostFile(drive.Host("FROM"), drive.Host("TO"), reason)) << reason;
    EXPECT_EQ(drive.ReadHost("TO"), drive.ReadHost("FROM"));
    EXPECT_FALSE(CopyHostFile(drive.Host("FROM"), drive.Host("TO"), reason)) << "it exists";
    EXPECT_EQ(reason, "File exists");
    EXPECT_EQ(drive.ReadHost("TO"), drive.ReadHost("FROM")) << "an existing file is left alone";
}

}  // namespace
}  // namespace tb::platform
