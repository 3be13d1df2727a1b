/*
 * Builds a small data set with one entry for several kinds of name, has MakeScratchTree copy it,
 * and checks the kind, contents and permissions of what arrives. It then removes the scratch tree
 * and reads the linked register again to show that the user's file outlived it.
 */
#include "precheck/scratch_tree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tb::precheck {
namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Uses lstat, so a symbolic link reports itself and not what it names; 0 means that nothing has
// that name.
mode_t KindOf(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

// Every name of the data set reaches the scratch copy as what it is, a link
// naming the same contents as in the real tree, without the copy reaching
// back into the user's files.
TEST(ScratchTreeTest, EveryNameIsCarriedAsItsKind) {
    const fs::path root =
        fs::temp_directory_path() / ("tb-scratch-test-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const fs::path data = root / "home/DATA";
    fs::create_directories(data / "1989");
    fs::create_directories(root / "elsewhere");
    std::ofstream(root / "elsewhere/ACCOUNT.005") << "register five";
    // The relative target counts from 1989: three steps up lead to root. The same text would lead
    // elsewhere from the scratch tree, so the link has to be remade there.
    fs::create_symlink("../../../elsewhere/ACCOUNT.005", data / "1989/ACCOUNT.005");
    std::ofstream(data / "1989/CONTROL.FIL") << "control";
    ::chmod((data / "1989/CONTROL.FIL").c_str(), 0444);
    ::mkfifo((data / "TB.RMD").c_str(), 0644);
    fs::create_directory(data / "TB.PH1");
    fs::create_symlink("NOWHERE", data / "TB.PH2");

    ScratchTree tree;
    std::string error;
    ASSERT_TRUE(MakeScratchTree({data.string(), "1989", "", ""}, tree, error)) << error;
    const fs::path scratch = tree.DataDirectory;
    EXPECT_EQ(KindOf(scratch / "TB.RMD"), S_IFIFO);
    EXPECT_EQ(KindOf(scratch / "TB.PH1"), S_IFDIR);
    EXPECT_EQ(KindOf(scratch / "TB.PH2"), S_IFLNK);
    EXPECT_FALSE(fs::exists(scratch / "TB.PH2")) << "a link to nothing names nothing";
    EXPECT_EQ(KindOf(scratch / "1989/ACCOUNT.005"), S_IFLNK);
    EXPECT_EQ(Contents(scratch / "1989/ACCOUNT.005"), "register five");
    EXPECT_EQ(Contents(scratch / "1989/CONTROL.FIL"), "control");
    struct stat info {};
    ::stat((scratch / "1989/CONTROL.FIL").c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0444u) << "the copy keeps the permissions";
    EXPECT_TRUE(tree.NotMade.empty());

    RemoveScratchTree(tree);
    EXPECT_FALSE(fs::exists(tree.Root));
    // ACCOUNT.005 is a name that gets hard-linked where possible, so removing the tree must take
    // away only the extra name.
    EXPECT_EQ(Contents(root / "elsewhere/ACCOUNT.005"), "register five");
    fs::remove_all(root);
}

}  // namespace
}  // namespace tb::precheck
