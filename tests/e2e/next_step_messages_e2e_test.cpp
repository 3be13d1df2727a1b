// Where a message of the suite's own, or a refusal of the programs, leaves
// the user without a next step: the line each program adds on standard
// error (or in --check), naming the host path, what there is and what to
// do. One case a situation.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/data_set_fixture.h"
#include "tests/e2e/program_runner.h"
#include "tests/e2e/whole_data_set.h"

namespace tb::testing {
namespace {

namespace fs = std::filesystem;

// Drives the programs as child processes and looks in their standard error for exact text built
// from the host paths of the test's temporary tree. A table pairs each situation with a function
// that runs a program and another that builds the expected line; one loop goes through it, making
// the data set anew before each row. Headless gives the tree as drive C: and feeds keys, while
// Program sets the undo directory in the child's environment. The second test starts tbexport
// directly and checks the exit code and the length of its refusals.
class NextStepMessagesE2eTest : public DataSetFixture {
  protected:
    // The headless run started in cwd, a DOS path, on the given day.
    ProgramResult Headless(const std::string& cwd, const std::string& date, const std::string& keys,
                           std::vector<std::string> extra = {}) {
        // With the work tree as drive C:, a cwd of C:\DATA is the host directory Data(), which is
        // how the expected lines can name both forms of one path.
        std::vector<std::string> command = {
            TB_HEADLESS, "--drive", "C=" + work.Path(), "--cwd", cwd, "--env", "TB=C:\\TB",
            "--date",    date,      "--keys",           keys};
        command.insert(command.end(), extra.begin(), extra.end());
        return RunProgram(command, work.Path());
    }
    ProgramResult Program(std::vector<std::string> command) {
        // Going through env sets the variable for the child alone; the test process keeps its own
        // environment.
        command.insert(command.begin(),
                       {"/usr/bin/env", "TBUPGRADE_UNDO_DIR=" + (journal / "undo")});
        return RunProgram(command, work.Path());
    }
    // Kept apart from work, so emptying work between cases does not empty this: whatever one case
    // records here is still there for the next.
    TempDirectory journal{"tb-next-step-journal"};
};

// Run and Line are functions, not values, because the table is built before the loop prepares the
// files; both are called only once their row's data set is in place.
struct MessageCase {
    const char* Situation;
    std::function<ProgramResult()> Run;
    std::function<std::string()> Line;  // a line of standard error
};

TEST_F(NextStepMessagesE2eTest, EachSituationEndsWithItsNextStepOnStandardError) {
    const std::vector<MessageCase> cases = {
        {"\"Path not found.\" for the year offered, 2027",
         [this]() { return Headless("C:\\DATA", "2027-01-05", "{Enter}{Enter}x{Esc}"); },
         [this]() {
             return "tbupgrade-headless: the fiscal year C:\\DATA\\2027 is " + Data() +
                    "/2027, which does not exist; the fiscal years in " + Data() +
                    " are 1989: give one of them as the fiscal year";
         }},
        {"\"Path not found.\" for a year of an empty data directory",
         [this]() {
             // Made inside Run, since the loop removes the whole work tree before each row.
             fs::create_directories(work / "EMPTY");
             return Headless("C:\\EMPTY", "1989-12-21", "{Enter}{Enter}x{Esc}");
         },
         [this]() {
             const std::string empty = work / "EMPTY";
             return "tbupgrade-headless: the fiscal year C:\\EMPTY\\1989 is " + empty +
                    "/1989, which does not exist; " + empty +
                    " holds no fiscal-year directory (a year of four digits): give the "
                    "directory that holds them as the data directory";
         }},
        {"\"Path not found.\" where the data directory is itself a year",
         [this]() { return Headless("C:\\DATA\\1989", "1989-12-21", "{Enter}{Enter}x{Esc}"); },
         [this]() {
             return "tbupgrade-headless: the fiscal year C:\\DATA\\1989\\1989 is " + Year() +
                    "/1989, which does not exist; " + Year() +
                    " holds no fiscal-year directory (a year of four digits); it is a fiscal "
                    "year itself: give its parent, " +
                    Data() + ", as the data directory";
         }},
        {"\"Do you want to create this directory?\" after a host path typed at the prompt",
         [this]() {
             // Home and C-End clear the path offered before the host path is typed, and n declines
             // to create the directory. The path typed as /home/ann/DATA is expected back in
             // capitals.
             return Headless("C:\\DATA", "1989-12-21", "{Home}{C-End}/home/ann/DATA{Enter}n{Esc}");
         },
         [this]() {
             return "tbupgrade-headless: the data directory prompt takes DOS paths such as "
                    "C:\\DATA, not host paths such as /HOME/ANN/DATA; the drives are C=" +
                    work.Path() + " (--drive)";
         }},
        {"--history with no runs",
         [this]() {
             return Program({TB_UPGRADE, "--history", "--data-dir", Data()});
         },
         [this]() { return "tbupgrade: no runs recorded for " + fs::canonical(Data()).string(); }},
        {"--discard-undo with no runs",
         [this]() {
             return Program({TB_UPGRADE, "--discard-undo", "--data-dir", Data()});
         },
         [this]() { return "tbupgrade: no runs recorded for " + fs::canonical(Data()).string(); }},
        {"--undo with --data-dir but no directory",
         [this]() {
             return Program({TB_UPGRADE, "--undo", "--data-dir"});
         },
         []() {
             return std::string("tbupgrade: --data-dir needs a directory; see tbupgrade --help");
         }},
        {"tbexport with a commodity of no letters",
         [this]() {
             return Program({TB_EXPORT, "--format", "beancount", "--commodity", "$", Data()});
         },
         []() {
             return std::string(
                 "tbexport: beancount takes no commodity \"$\"; see tbexport --help");
         }},
        {"a read-only disk image",
         [this]() {
             const std::string image = work / "disk.img";
             // EXPECT, as ASSERT returns void and cannot stand in a lambda that returns a result.
             EXPECT_EQ(
                 RunProgram({"/usr/sbin/mkfs.fat", "-C", image, "1440"}, work.Path()).ExitCode, 0);
             // Only after mkfs.fat has written the image can its write permissions go.
             fs::permissions(image, fs::perms::owner_read | fs::perms::group_read);
             return Program({TB_HEADLESS, "--drive", "A=" + image, "--keys", "{Esc}"});
         },
         [this]() {
             return "tbupgrade-headless: drive A: " + (work / "disk.img") +
                    " is read-only: the run would change it; copy it, make the copy writable "
                    "and name the copy";
         }},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.Situation);
        fs::remove_all(work.Path());
        // Called by hand to rebuild the tree just removed, which is also the current directory of
        // the programs run.
        SetUp();
        Write(WholeDataSet());
        const ProgramResult result = c.Run();
        const std::string line = c.Line();
        // The added line breaks make this match whole lines only: the one put before Stderr lets
        // its first line match, and a line with more text before or after the expected words does
        // not count.
        EXPECT_NE(("\n" + result.Stderr).find("\n" + line + "\n"), std::string::npos)
            << "expected the line\n"
            << line << "\nin:\n"
            << result.Stderr;
    }
}

// The one line of every refusal, without the usage after it.
TEST_F(NextStepMessagesE2eTest, TbexportRefusesInOneLine) {
    Write(WholeDataSet());
    // A commodity beancount cannot take, a commodity given with qif, and no format at all.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--format", "beancount", "--commodity", "$", Data()},
             {"--format", "qif", "--commodity", "USD", Data()},
             {Data()}}) {
        std::vector<std::string> command = {TB_EXPORT};
        command.insert(command.end(), args.begin(), args.end());
        const ProgramResult refused = RunProgram(command, work.Path());
        EXPECT_EQ(refused.ExitCode, 2) << refused.Stderr;
        // One line break in all, together with the ending checked below, means that no usage text
        // comes before or after the refusal.
        EXPECT_EQ(std::count(refused.Stderr.begin(), refused.Stderr.end(), '\n'), 1)
            << refused.Stderr;
        EXPECT_TRUE(refused.Stderr.ends_with("; see tbexport --help\n")) << refused.Stderr;
    }
}

}  // namespace
}  // namespace tb::testing
