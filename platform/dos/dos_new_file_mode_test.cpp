#include "platform/dos/dos_new_file_mode.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_directory.h"

namespace tb::platform {
namespace {

// Directories of files of the modes given, with other entries beside:
// the mode looked for until a majority is found is the one of all entries.
TEST(NewFileModeTest, TheMajorityFoundEarlyIsTheModeOfAllEntries) {
    struct Case {
        const char* Name;
        std::vector<mode_t> Files;
        bool Others;  // a subdirectory and links to a file of mode 0700
        mode_t Expected;
    };
    const std::vector<Case> cases = {
        {"empty", {}, false, 0666},
        {"only other entries", {}, true, 0666},
        {"one mode", {0644, 0644, 0644, 0644, 0644}, false, 0644},
        {"a majority last", {0600, 0640, 0640, 0640}, true, 0640},
        {"a tie goes to the lower", {0640, 0600, 0640, 0600}, false, 0600},
        {"no majority", {0600, 0640, 0604, 0640, 0660}, true, 0640},
        {"half and one", {0644, 0600, 0644, 0600, 0644}, true, 0644},
    };
    for (const Case& c : cases) {
        tb::testing::TempDirectory dir("new_file_mode", ::testing::TempDir());
        const std::string root = dir.Path();
        for (size_t i = 0; i < c.Files.size(); ++i) {
            const std::string file = root + "/F" + std::to_string(i);
            std::ofstream(file) << "x";
            ASSERT_EQ(chmod(file.c_str(), c.Files[i]), 0);
        }
        if (c.Others) {
            std::filesystem::create_directory(root + "/SUB");
            const std::string target = root + "/SUB/T";
            std::ofstream(target) << "t";
            ASSERT_EQ(chmod(target.c_str(), 0700), 0);
            for (int i = 0; i < 4; ++i)
                std::filesystem::create_symlink(target, root + "/L" + std::to_string(i));
        }
        EXPECT_EQ(CommonFileModeOfAll(root), c.Expected) << c.Name;
        EXPECT_EQ(CommonFileMode(root), CommonFileModeOfAll(root)) << c.Name;
    }
}

}  // namespace
}  // namespace tb::platform
