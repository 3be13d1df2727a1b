// tbinspect --check against the real run started with the same settings
// (drive map, TB, start directory) on data sets that a run meets at its
// start, or whose names are not plain files: the check's verdict and the
// run's end agree, and the check changes nothing. Under root both run as
// an ordinary user, so that permissions bite as they do for one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "oldwriter/old_data_set_writer.h"
#include "tests/e2e/headless_runner.h"
#include "tests/e2e/program_runner.h"
#include "tests/e2e/whole_data_set.h"

namespace tb::testing {
namespace {

namespace fs = std::filesystem;

// Used as the user id and as the group id.
constexpr uid_t OrdinaryUser = 65534;

// The programs run as an ordinary user: under root through setpriv.
std::vector<std::string> AsOrdinaryUser(std::vector<std::string> command) {
    // Without root there is nothing to give up, and permissions already apply.
    if (::geteuid() != 0) return command;
    const std::string id = std::to_string(OrdinaryUser);
    // Put in front, so that setpriv drops the ids and then starts the original command with its
    // arguments. Clearing the groups keeps root's supplementary groups from granting access.
    command.insert(command.begin(),
                   {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"});
    return command;
}

// Hands the tree to the user the programs will run as, or they could not write to what root made.
// Called before Prepare, so entries that Prepare creates belong to the user running the test.
void GiveToOrdinaryUser(const std::string& root) {
    if (::geteuid() != 0) return;
    ::chmod(root.c_str(), 0755);
    ::lchown(root.c_str(), OrdinaryUser, OrdinaryUser);
    // The walk does not visit root itself, which is why its owner is set above. lchown changes a
    // link, not the file it leads to.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        ::lchown(entry.path().c_str(), OrdinaryUser, OrdinaryUser);
    }
}

std::string Trimmed(const std::string& line) {
    // For a row of blanks find_last_not_of gives npos, and npos + 1 is 0, so the result is empty.
    return line.substr(0, line.find_last_not_of(' ') + 1);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A newline at the end of the text adds no empty last line, and an empty text gives no lines.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Every entry under root: its kind and, for a file, its bytes and mode.
std::map<std::string, std::string> Snapshot(const std::string& root) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // lstat describes a link itself, so a dangling link can be recorded as well.
        struct stat info {};
        ::lstat(entry.path().c_str(), &info);
        // The mode holds the kind and the permission bits: a plain file with mode 0644 starts with
        // 33188, followed by its bytes.
        std::string state = std::to_string(info.st_mode);
        // Only regular files are opened; opening a FIFO to read would block until something writes
        // to it.
        if (S_ISREG(info.st_mode)) {
            std::ifstream in(entry.path(), std::ios::binary);
            state += std::string(std::istreambuf_iterator<char>(in), {});
        } else if (S_ISLNK(info.st_mode)) {
            // The link's own text, not the contents behind it.
            state += fs::read_symlink(entry.path()).string();
        }
        // Keyed by path, so comparing two maps also shows entries added, removed or renamed.
        entries[entry.path().string()] = state;
    }
    return entries;
}

// The data set sits in work/Sub: Sub/DATA with Sub/DATA/1989; the program
// directory is work/PROG; drive C: is work.
struct Case {
    std::string Name;
    std::string Sub;
    std::function<void(const std::string& work, const std::string& data)> Prepare;
    std::string RunLine1;  // how the run ends: its first message line, or its start
};

void ForEachFile(const std::string& dir, const std::function<void(const fs::path&)>& action) {
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        // Directories are passed over: mode 0444 on one would take away the search permission
        // needed to reach what is in it.
        if (entry.is_regular_file()) action(entry.path());
    }
}

TEST(CheckAgainstRunTest, TheCheckSaysHowTheRunEnds) {
    // Seven names of eight characters, with DATA as the eighth level. As C:\...\DATA the path has
    // 3 + 62 + 5 = 70 characters.
    const std::string eightLevels =
        "ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH";
    const std::vector<Case> cases = {
        {"clean data set", "HOME", [](const std::string&, const std::string&) {},
         "Congratulations!   Upgrade completed."},
        {"read-only copy", "HOME",
         [](const std::string& work, const std::string& data) {
             // Files and directories are both locked here. The expected message shows the run
             // stopping at the program directory, where it cannot create its file.
             ForEachFile(work, [](const fs::path& file) { ::chmod(file.c_str(), 0444); });
             for (const std::string& dir : {work + "/PROG", data + "/1989", data}) {
                 ::chmod(dir.c_str(), 0555);
             }
         },
         "Error on File: C:\\PROG\\TEMP.CFG"},
        {"read-only files", "HOME",
         [](const std::string&, const std::string& data) {
             // The directories stay writable, and that is the permission replacing a file needs.
             ForEachFile(data, [](const fs::path& file) { ::chmod(file.c_str(), 0444); });
         },
         // Every file it changes is replaced, not written in place.
         "Congratulations!   Upgrade completed."},
        // The offered data directory is cut by the prompt's field.
        {"long host path", eightLevels, [](const std::string&, const std::string&) {},
         "Path not found."},
        {"program directory missing", "HOME",
         [](const std::string& work, const std::string&) { fs::remove(work + "/PROG/TB.EXE"); },
         "TB file(s) not found.    Please, follow installation procedure"},
        {"case twins", "HOME",
         [](const std::string&, const std::string& data) {
             // ACCOUNT.005 is already there, so two files now share one name once letter case is
             // ignored.
             fs::copy_file(data + "/1989/ACCOUNT.002", data + "/1989/Account.005");
         },
         "Names that differ only in letter case; nothing was changed:"},
        {"FIFO at TB.RMD", "HOME",
         [](const std::string&, const std::string& data) {
             // The name has to be free first, as mkfifo fails on an existing one.
             fs::remove(data + "/TB.RMD");
             ::mkfifo((data + "/TB.RMD").c_str(), 0644);
         },
         "Error on File: C:\\HOME\\DATA\\TB.RMD"},
        {"directory at TB.RMD", "HOME",
         [](const std::string&, const std::string& data) {
             fs::remove(data + "/TB.RMD");
             fs::create_directory(data + "/TB.RMD");
         },
         "Error on File: C:\\HOME\\DATA\\TB.RMD"},
        {"dangling link at TB.RMD", "HOME",
         [](const std::string&, const std::string& data) {
             // The link exists but its target does not. The expected start is empty, which fits
             // any message, so this case rests on the check and the run agreeing.
             fs::remove(data + "/TB.RMD");
             fs::create_symlink("NOWHERE.RMD", data + "/TB.RMD");
         },
         ""},
        {"relative-symlink register", "HOME",
         [](const std::string& work, const std::string& data) {
             fs::create_directory(work + "/ELSEWHERE");
             fs::rename(data + "/1989/ACCOUNT.005", work + "/ELSEWHERE/ACCOUNT.005");
             // A relative link is resolved from the directory that holds it: the three steps up
             // lead from 1989 through DATA and HOME to work.
             fs::create_symlink("../../../ELSEWHERE/ACCOUNT.005", data + "/1989/ACCOUNT.005");
         },
         "Congratulations!   Upgrade completed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new tree for each case, since the run changes the data and Prepare may change
        // permissions.
        TempDirectory work("tb-check-run");
        const std::string data = work.Path() + "/" + c.Sub + "/DATA";
        fs::create_directories(data + "/1989");
        fs::create_directories(work / "PROG");
        // The run looks for this file; the case that removes it ends with the message that TB
        // files were not found.
        std::ofstream(work / "PROG/TB.EXE") << "stand-in";
        std::string error;
        ASSERT_TRUE(oldwriter::WriteOldDataSet(WholeDataSet(), data, data + "/1989", error))
            << error;
        // Apart from the data set, so the screen file can be written even when the data set is
        // read-only.
        TempDirectory out("tb-check-run-out");
        GiveToOrdinaryUser(work.Path());
        GiveToOrdinaryUser(out.Path());
        c.Prepare(work.Path(), data);
        // Taken after Prepare, so that its changes are not blamed on the check.
        const auto before = Snapshot(work.Path());

        // The check goes first, on data no run has touched. It gets the drive map and TB from the
        // environment and its start directory from the working directory; the run below gets the
        // same three as options.
        const ProgramResult check =
            RunProgram(AsOrdinaryUser({"/usr/bin/env", "TBUPGRADE_DRIVES=C=" + work.Path(),
                                       "TB=C:\\PROG", TB_INSPECT, "--check", "1989"}),
                       data);
        EXPECT_EQ(Snapshot(work.Path()), before) << "the check changed the data set";

        // For Sub HOME this becomes C:\HOME\DATA.
        std::string dosData = "C:\\" + c.Sub + "\\DATA";
        std::replace(dosData.begin(), dosData.end(), '/', '\\');
        const std::string screen = out / "screen.txt";
        const ProgramResult run =
            RunProgram(AsOrdinaryUser({TB_HEADLESS, "--drive", "C=" + work.Path(), "--cwd", dosData,
                                       "--env", "TB=C:\\PROG", "--date", "1989-12-21", "--keys",
                                       "{Enter}{Enter}yy", "--screen", screen}),
                       out.Path());
        std::ifstream screenFile(screen);
        std::vector<std::string> rows;
        for (std::string row; std::getline(screenFile, row);) rows.push_back(Trimmed(row));
        ASSERT_EQ(rows.size(), 25u) << run.Stderr;
        // Row 24 counted from 1, the first of the two message lines.
        const std::string& runLine1 = rows[23];
        EXPECT_TRUE(runLine1.starts_with(c.RunLine1)) << runLine1;

        const std::vector<std::string> report = Lines(check.Stdout);
        // The report gives its verdict on a line starting with these words, and the message it
        // foresees on the next line, indented by two blanks.
        const auto verdict = std::find_if(report.begin(), report.end(), [](const std::string& l) {
            return l.starts_with("The run ");
        });
        // The first test guards the second: verdict + 1 may not be formed at the end of the
        // report.
        ASSERT_TRUE(verdict != report.end() && verdict + 1 != report.end()) << check.Stdout;
        EXPECT_EQ(*(verdict + 1), "  " + runLine1) << check.Stdout;
        const bool completed = runLine1.starts_with("Congratulations!");
        // Compares two yes-or-no answers, so it fails both when the check is too hopeful and when
        // it is too strict.
        EXPECT_EQ(*verdict == "The run would complete.", completed) << check.Stdout;
        EXPECT_EQ(check.ExitCode, completed ? 0 : 1) << check.Stdout << check.Stderr;
    }
}

}  // namespace
}  // namespace tb::testing
