/*
 * Runs a table of changes against real files in a temporary directory. Each case builds the same
 * small tree, takes a snapshot, applies its change, and compares all five change lists with the
 * expected ones, so an entry that should not have been reported fails the case too.
 */
#include "platform/images/tree_changes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_directory.h"

namespace tb::platform {
namespace {

namespace fs = std::filesystem;

using Names = std::vector<std::string>;
using Renames = std::vector<std::pair<std::string, std::string>>;

// The expected lists are compared in order as well, not just by content.
struct Case {
    const char* Name;
    std::function<void(const fs::path&)> Change;
    Names RemovedFiles;
    Names RemovedDirectories;
    Renames Renamed;
    Names AddedDirectories;
    Names WrittenFiles;
};

// Opening truncates an existing file and keeps its inode, so a rewrite shows by size or time. The
// texts differ in length, 9 bytes for the first reminders and 13 for the new ones, so the result
// does not hang on the clock's resolution.
void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(TreeChangesTest, OnlyWhatTheRunChangedIsWrittenBack) {
    const std::vector<Case> cases = {
        {"nothing", [](const fs::path&) {}, {}, {}, {}, {}, {}},
        {"a file rewritten in place",
         [](const fs::path& root) { Write(root / "DATA/TB.RMD", "new reminders"); },
         {"DATA/TB.RMD"},
         {},
         {},
         {},
         {"DATA/TB.RMD"}},
        {"a work file renamed over the old file",
         [](const fs::path& root) {
             // Written while ACCOUNT.001 still exists, so it has an inode of its own. TEMP.ACC is
             // in neither snapshot and must not be reported; ACCOUNT.001 shows up as replaced.
             Write(root / "DATA/1989/TEMP.ACC", "converted");
             fs::remove(root / "DATA/1989/ACCOUNT.001");
             fs::rename(root / "DATA/1989/TEMP.ACC", root / "DATA/1989/ACCOUNT.001");
         },
         {"DATA/1989/ACCOUNT.001"},
         {},
         {},
         {},
         {"DATA/1989/ACCOUNT.001"}},
        {"an unchanged file under a new name",
         [](const fs::path& root) {
             // A rename leaves inode, size and modification time alone, which is what tells it
             // from a removal and a new file.
             fs::rename(root / "DATA/1989/ACCOUNT.001", root / "DATA/1989/ACCOUNT.BAK");
         },
         {},
         {},
         {{"DATA/1989/ACCOUNT.001", "DATA/1989/ACCOUNT.BAK"}},
         {},
         {}},
        {"a new directory with a file, a directory gone with its file",
         [](const fs::path& root) {
             // Makes 1990 and X in one call; both must be reported, the parent first.
             fs::create_directories(root / "DATA/1990/X");
             Write(root / "DATA/1990/X/CONTROL.FIL", "c");
             fs::remove_all(root / "OLD");
         },
         {"OLD/NOTE.TXT"},
         {"OLD/DEEP", "OLD"},
         {},
         {"DATA/1990", "DATA/1990/X"},
         {"DATA/1990/X/CONTROL.FIL"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh directory for each case keeps one change from reaching the next.
        const tb::testing::TempDirectory directory("tree_changes", ::testing::TempDir());
        const fs::path root = directory.Path();
        fs::create_directories(root / "DATA/1989");
        fs::create_directories(root / "OLD/DEEP");
        Write(root / "DATA/TB.RMD", "reminders");
        Write(root / "DATA/1989/ACCOUNT.001", "register");
        Write(root / "OLD/NOTE.TXT", "note");
        // Must come after the setup writes and before the change, or the setup itself would be
        // reported.
        const std::vector<TreeEntry> before = ReadTree(root);
        c.Change(root);
        TreeChanges changes = CompareTrees(before, ReadTree(root));
        EXPECT_EQ(changes.RemovedFiles, c.RemovedFiles);
        EXPECT_EQ(changes.RemovedDirectories, c.RemovedDirectories);
        EXPECT_EQ(changes.Renamed, c.Renamed);
        EXPECT_EQ(changes.AddedDirectories, c.AddedDirectories);
        EXPECT_EQ(changes.WrittenFiles, c.WrittenFiles);
    }
}

}  // namespace
}  // namespace tb::platform
