// A real full disk: the data set on a small tmpfs with room for the old
// files and k pages more, for every k from none up to enough for the whole
// run. Each run completes as a clean run does, or stops naming the file
// whose operation failed with exit code 1, and every file it changes keeps
// its old or its new whole version. Skipped with a message where no file
// system can be mounted.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "support/small_file_system.h"
#include "tests/e2e/data_set_fixture.h"
#include "tests/e2e/failed_run_checks.h"
#include "tests/e2e/whole_data_set.h"

namespace tb::testing {
namespace {

constexpr std::size_t Page = 4096;

// Writes tree below root; false when the disk cannot hold it.
bool WriteTree(const std::string& root, const FileTree& tree) {
    for (const auto& [path, bytes] : tree) {
        const std::filesystem::path file = std::filesystem::path(root) / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        out << bytes;
        out.close();
        if (!out) return false;
    }
    return true;
}

std::size_t UsedBytes(const std::string& root) {
    struct statvfs info {};
    if (statvfs(root.c_str(), &info) != 0) return 0;
    return (info.f_blocks - info.f_bfree) * info.f_frsize;
}

// The whole data set with files of several pages each, so that the disk
// runs full in every family.
OldDataSet SeveralPagesDataSet() {
    OldDataSet set = WholeDataSet();
    for (uint8_t number = 40; number < 43; ++number) {
        OldAccount account{.Name = "Extra", .FileNumber = number, .AccountType = 0, .Balance = "1"};
        for (int e = 0; e < 150; ++e) {
            account.Entries.push_back({.Date = {1989, 3, 1},
                                       .Description = "Entry " + std::to_string(e),
                                       .CategoryCode = 10,
                                       .Amount = "1.25",
                                       .Balance = std::to_string(e) + ".75"});
        }
        set.Accounts.push_back(account);
    }
    for (int i = 0; i < 150; ++i) {
        set.Bills.push_back({.Description = "Bill " + std::to_string(i), .AmountDue = "2"});
        set.Phones.push_back({"Name " + std::to_string(i), "Address " + std::to_string(i)});
        set.Reminders.push_back({.Text = "Reminder " + std::to_string(i)});
    }
    return set;
}

class FullDiskE2eTest : public DataSetFixture {
  protected:
    HeadlessResult RunOn(const std::string& root) {
        return RunHeadless(
            {"--drive", "C=" + root, "--cwd", "C:\\DATA", "--env", "TB=C:\\TB", "--date",
             "1989-12-21", "--time", "15:07", "--keys", "{Enter}{Enter}yy"},
            root);
    }
};

TEST_F(FullDiskE2eTest, EveryFileStaysWholeWhenTheDiskRunsFull) {
    Write(SeveralPagesDataSet());
    ASSERT_EQ(Run("{Esc}").ExitCode, 0) << "a TB.CFG of the user's";
    const FileTree before = ReadTree(work.Path());
    ASSERT_EQ(Run().ExitCode, 0);
    const FileTree after = ReadTree(work.Path());

    const std::string mountPoint = work / "MOUNT";
    std::size_t oldFilesBytes = 0;
    {
        SmallFileSystem roomy(mountPoint, 1024 * Page);
        if (!roomy.Mounted()) GTEST_SKIP() << roomy.Why();
        ASSERT_TRUE(WriteTree(mountPoint, before));
        oldFilesBytes = UsedBytes(mountPoint);
    }
    ASSERT_GT(oldFilesBytes, 0u);

    int stops = 0;
    std::string stoppedAt;
    bool completed = false;
    std::size_t extraPages = 0;
    for (; !completed && extraPages <= 200; ++extraPages) {
        const std::string what = std::to_string(extraPages) + " pages to spare";
        SmallFileSystem disk(mountPoint, oldFilesBytes + extraPages * Page);
        ASSERT_TRUE(disk.Mounted()) << disk.Why();
        ASSERT_TRUE(WriteTree(mountPoint, before)) << what;
        HeadlessResult result = RunOn(mountPoint);
        ASSERT_EQ(result.Screen.size(), 25u) << what << result.Stderr;
        const FileTree now = ReadTree(mountPoint);
        if (result.Screen[23] == PaddedLine("Congratulations!   Upgrade completed.")) {
            completed = true;
            EXPECT_EQ(result.ExitCode, 0) << what;
            EXPECT_TRUE(now == after) << what;
        } else {
            ++stops;
            stoppedAt += " " + LastFailedOperation(result.Log).Name;
            EXPECT_EQ(result.Screen[24], PaddedLine("Disk write error.")) << what;
            EXPECT_EQ(WrongStopReport(result), "") << what;
            EXPECT_EQ(result.ExitCode, 1) << what;
        }
        for (const std::string& fault : LostVersions(before, after, now, "")) {
            ADD_FAILURE() << what << ": " << fault;
        }
    }
    std::cout << "full disk: " << stops << " sizes stopped, the run completed with "
              << extraPages - 1 << " pages to spare; the stops named" << stoppedAt << "\n";
    EXPECT_TRUE(completed) << "200 pages more were not enough for the run";
    EXPECT_GT(stops, 3) << "the disk ran full too seldom to show anything";
}

}  // namespace
}  // namespace tb::testing
