// A run writes through no link: work and output files that exist as
// symbolic or hard links to a file outside the drive, and data files that
// are links, leave that file as it was, after the run and after --undo;
// the modes of the files a run replaces are kept, and new files take the
// mode of their directory's files, under the umask.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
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

// A work file's name that is a symbolic link to nothing, or to a
// directory, is replaced as any link there is: the run goes on, what the
// link leads to stays as it was, and the undo puts the link back.
TEST_F(LinkedFilesE2eTest, ADanglingOrDirectoryLinkAtAWorkFileNameIsReplaced) {
    const char* names[] = {"DATA/1989/TEMP.ACC", "DATA/1989/Temp.Ctl", "DATA/TEMP.RMD",
                           "DATA/TEMP.PH1", "TB/TEMP.CFG"};
    const fs::path directory = decoy / "a directory";
    fs::create_directory(directory);
    std::ofstream(directory / "inside") << "the user's file";
    for (const char* name : names) {
        for (bool dangling : {true, false}) {
            SCOPED_TRACE(std::string(name) + (dangling ? ", dangling" : ", to a directory"));
            Fresh();
            const fs::path at = work / name;
            const fs::path target = dangling ? fs::path(decoy / "nothing") : directory;
            fs::create_symlink(target, at);
            const HeadlessResult run = Run("{Enter}{Enter}yy{Enter}", WithUndo());
            EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
            ASSERT_FALSE(run.Screen.empty());
            EXPECT_EQ(run.Screen.at(23).substr(0, 16), "Congratulations!");
            EXPECT_FALSE(fs::exists(decoy / "nothing"));
            EXPECT_EQ(ReadBytes(directory / "inside"), "the user's file");
            EXPECT_EQ(std::distance(fs::directory_iterator(directory), fs::directory_iterator()),
                      1);
            const HeadlessResult undone = Undo();
            EXPECT_EQ(undone.ExitCode, 0) << undone.Stderr;
            EXPECT_TRUE(fs::is_symlink(at));
            EXPECT_EQ(fs::read_symlink(at), target);
            EXPECT_FALSE(fs::exists(decoy / "nothing"));
        }
    }
}

// The entry of dir whose name is name in any letter case, or dir/name.
fs::path InAnyCase(const fs::path& dir, const std::string& name) {
    auto upper = [](std::string text) {
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    };
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (upper(entry.path().filename().string()) == upper(name)) return entry.path();
    }
    return dir / name;
}

// A mode belongs to the file, whatever the case of its name: a file named
// in mixed case comes out under its upper-case name with its mode, and the
// undo gives back the name and the mode it had.
TEST_F(LinkedFilesE2eTest, ModesOfReplacedFilesAreKeptThroughARunAndItsUndo) {
    struct Case {
        std::string Dir;   // under the drive
        std::string Name;  // as the user named it
        mode_t Mode;
    };
    const Case cases[] = {
        {"DATA/1989", "BILLS.FIL", 0600},   {"DATA/1989", "SUMMARY.FIL", 0444},
        {"DATA", "TB.RMD", 0444},           {"DATA", "TB.PH1", 0600},
        {"DATA/1989", "Control.Fil", 0444}, {"DATA", "Tb.Ph2", 0400},
    };
    Fresh();
    for (const Case& c : cases) {
        const fs::path dir = work / c.Dir;
        fs::rename(InAnyCase(dir, c.Name), dir / c.Name);
        chmod((dir / c.Name).c_str(), c.Mode);
    }
    ASSERT_EQ(Run("{Enter}{Enter}yy{Enter}", WithUndo()).ExitCode, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Dir + "/" + c.Name + " after the run");
        const fs::path now = InAnyCase(fs::path(work / c.Dir), c.Name);
        ASSERT_TRUE(fs::exists(now));
        EXPECT_EQ(ModeOf(now), c.Mode);
    }
    ASSERT_EQ(Undo().ExitCode, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Dir + "/" + c.Name + " after the undo");
        const fs::path back = fs::path(work / c.Dir) / c.Name;
        ASSERT_TRUE(fs::exists(back));
        EXPECT_EQ(ModeOf(back), c.Mode);
        EXPECT_EQ(ReadBytes(back), ReadBytes(InAnyCase(fs::path(pristine / c.Dir), c.Name)));
    }
    // The journal's own copies are no one else's to read.
    for (const auto& entry : fs::recursive_directory_iterator(undo / "state")) {
        if (entry.is_directory()) {
            EXPECT_EQ(ModeOf(entry.path()) & 077, 0u) << entry.path();
        }
    }
}

TEST_F(LinkedFilesE2eTest, NewFilesTakeTheModeOfTheirDirectorysFilesUnderTheUmask) {
    struct Case {
        mode_t Files;
        mode_t Umask;
        mode_t Expected;
    };
    // The owner may always read and write what the run makes for him.
    const Case cases[] = {
        {0600, 022, 0600}, {0664, 022, 0644}, {0664, 002, 0664}, {0440, 022, 0640}};
    std::printf("files  umask  new files\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Files) + " under " + std::to_string(c.Umask));
        Fresh();
        for (const auto& entry : fs::directory_iterator(Year()))
            chmod(entry.path().c_str(), c.Files);
        const mode_t saved = umask(c.Umask);
        const HeadlessResult run = Run("{Enter}{Enter}yy{Enter}", WithUndo());
        umask(saved);
        ASSERT_EQ(run.ExitCode, 0) << run.Stderr;
        for (const char* made : {"ACCOUNTS.FIL", "CATEGORY.FIL", "SUMMARY.TOT"}) {
            ASSERT_FALSE(fs::exists(pristine / (std::string("DATA/1989/") + made)))
                << made << " is not new";
            EXPECT_EQ(ModeOf(Year() + "/" + made), c.Expected) << made;
        }
        std::printf(" %04o   %03o       %04o\n", c.Files, c.Umask,
                    ModeOf(Year() + "/ACCOUNTS.FIL"));
    }
}

}  // namespace
}  // namespace tb::testing
