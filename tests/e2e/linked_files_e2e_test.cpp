// A run writes through no link: work and output files that exist as
// symbolic or hard links to a file outside the drive, and data files that
// are links, leave that file as it was, after the run and after --undo;
// the modes of the files a run replaces are kept.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_directory.h"
#include "tests/e2e/data_set_fixture.h"
#include "tests/e2e/whole_data_set.h"

namespace tb::testing {
namespace {

namespace fs = std::filesystem;

// Follows a symbolic link to its target. A file that cannot be opened reads as an empty string.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// lstat reports on the name itself, not on what a link points to. The mask drops the file type:
// 0100600 becomes 0600. If lstat fails, the zeroed struct gives mode 0.
mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

class LinkedFilesE2eTest : public DataSetFixture {
  protected:
    // The copy is taken before any run, so pristine holds the unconverted data set that Fresh puts
    // back.
    void SetUp() override {
        DataSetFixture::SetUp();
        Write(WholeDataSet());
        fs::copy(work.Path(), pristine.Path(), fs::copy_options::recursive);
    }

    // Gives each case an unconverted tree and no undo state from the case before. remove_all
    // deletes links without following them, so the decoy file survives.
    void Fresh() {
        fs::remove_all(work.Path());
        fs::copy(pristine.Path(), work.Path(), fs::copy_options::recursive);
        fs::remove_all(undo.Path());
    }

    std::vector<std::string> WithUndo() const { return {"--undo-dir", undo / "state"}; }
    // Must name the same state directory as WithUndo, or there would be no run for it to undo.
    HeadlessResult Undo() {
        return RunHeadless({"--undo-dir", undo / "state", "--data-dir", Data(), "--undo"},
                           work.Path());
    }

    TempDirectory pristine{"tb-linked-pristine"};
    TempDirectory undo{"tb-linked-undo"};
    TempDirectory decoy{"tb-linked-decoy"};
};

// Tries 13 names with both kinds of link, 26 cases in all. The checks on a run are EXPECT, so one
// failing case still prints its row and the rest go on.
TEST_F(LinkedFilesE2eTest, NoFileOutsideTheDriveIsWrittenThroughALink) {
    const std::string outside = decoy / "outside";
    const std::string decoyBytes = "the user's file elsewhere";
    // Work and output files the run creates, and data files it converts.
    const char* names[] = {"DATA/1989/TEMP.ACC",
                           "DATA/1989/TEMP.SUM",
                           "DATA/1989/BILL.NEW",
                           "DATA/1989/Temp.Ctl",
                           "DATA/TEMP.RMD",
                           "DATA/TEMP.PH1",
                           "DATA/1989/Accounts.Fil",
                           "DATA/1989/Category.Fil",
                           "DATA/1989/Summary.Tot",
                           "TB/TEMP.CFG",
                           "DATA/TB.PH1",
                           "DATA/1989/CONTROL.FIL",
                           "DATA/TB.RMD"};
    std::printf("name                     link      run  decoy after run  decoy after undo\n");
    for (const char* name : names) {
        for (bool symbolic : {true, false}) {
            SCOPED_TRACE(std::string(name) +
                         (symbolic ? " as a symbolic link" : " as a hard link"));
            Fresh();
            const fs::path at = work / name;
            // A data file's link holds the data file's bytes.
            const std::string bytes = fs::exists(at) ? ReadBytes(at) : decoyBytes;
            // Fresh has already removed the last case's link, so truncating this file cannot touch
            // the new tree. The temporary stream closes at the end of the statement, which puts
            // the bytes in the file before the program starts.
            std::ofstream(outside, std::ios::binary | std::ios::trunc) << bytes;
            // Creating a link fails if the name is taken. For a work file that does not exist yet,
            // remove just returns false.
            fs::remove(at);
            if (symbolic) {
                fs::create_symlink(outside, at);
            } else {
                fs::create_hard_link(outside, at);
            }
            HeadlessResult run = Run("{Enter}{Enter}yy{Enter}", WithUndo());
            EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
            const bool keptAfterRun = ReadBytes(outside) == bytes;
            EXPECT_TRUE(keptAfterRun);
            HeadlessResult undone = Undo();
            EXPECT_EQ(undone.ExitCode, 0) << undone.Stderr;
            const bool keptAfterUndo = ReadBytes(outside) == bytes;
            EXPECT_TRUE(keptAfterUndo);
            EXPECT_EQ(fs::is_symlink(at), symbolic) << "the link itself is back";
            // Reads through a symbolic link, so here it also needs the link to lead to the right
            // bytes.
            EXPECT_EQ(ReadBytes(at), bytes);
            std::printf("%-24s %-8s  %3d  %15s  %16s\n", name, symbolic ? "symbolic" : "hard",
                        run.ExitCode, keptAfterRun ? "unchanged" : "CHANGED",
                        keptAfterUndo ? "unchanged" : "CHANGED");
        }
    }
}

TEST_F(LinkedFilesE2eTest, ModesOfReplacedFilesAreKeptThroughARunAndItsUndo) {
    Fresh();
    const fs::path bills = work / "DATA/1989/BILLS.FIL";
    const fs::path summary = work / "DATA/1989/SUMMARY.FIL";
    const fs::path reminders = work / "DATA/TB.RMD";
    const fs::path phones = work / "DATA/TB.PH1";
    // Set after Fresh, which replaces the files. Neither 0600 nor 0444 is the 0644 that a new file
    // commonly gets under umask 022, so a replacement made with default modes would show.
    chmod(bills.c_str(), 0600);
    chmod(summary.c_str(), 0444);
    chmod(reminders.c_str(), 0444);
    chmod(phones.c_str(), 0600);
    ASSERT_EQ(Run("{Enter}{Enter}yy{Enter}", WithUndo()).ExitCode, 0);
    EXPECT_EQ(ModeOf(bills), 0600u);
    EXPECT_EQ(ModeOf(summary), 0444u);
    EXPECT_EQ(ModeOf(reminders), 0444u);
    EXPECT_EQ(ModeOf(phones), 0600u);
    ASSERT_EQ(Undo().ExitCode, 0);
    EXPECT_EQ(ModeOf(bills), 0600u);
    EXPECT_EQ(ModeOf(summary), 0444u);
    EXPECT_EQ(ModeOf(reminders), 0444u);
    EXPECT_EQ(ModeOf(phones), 0600u);
    // The journal's own copies are no one else's to read.
    for (const auto& entry : fs::recursive_directory_iterator(undo / "state")) {
        // Checking directories is enough, since one closed to group and others also bars them from
        // the files inside. For example, 0700 & 077 is 0, but 0755 & 077 is 055.
        if (entry.is_directory()) {
            EXPECT_EQ(ModeOf(entry.path()) & 077, 0u) << entry.path();
        }
    }
}

}  // namespace
}  // namespace tb::testing
