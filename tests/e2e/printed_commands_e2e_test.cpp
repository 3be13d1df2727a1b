// Every command the programs print for their user to run next, pasted into
// a fresh shell (env -i bash) in another directory: each does what the
// line before it says.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/data_set_fixture.h"
#include "tests/e2e/file_tree.h"
#include "tests/e2e/program_runner.h"
#include "tests/e2e/whole_data_set.h"

namespace tb::testing {
namespace {

namespace fs = std::filesystem;

// The command printed after the line "what:", its lines as printed (each
// but the last ending in " \"); empty when there is none.
std::string PrintedAfter(const std::string& output, const std::string& what) {
    const size_t at = output.find(what + ":\n");
    if (at == std::string::npos) return {};
    std::string command;
    size_t line = at + what.size() + 2;
    while (line < output.size() && output.compare(line, 2, "  ") == 0) {
        const size_t end = output.find('\n', line);
        command += output.substr(line, end - line) + "\n";
        if (end == std::string::npos || command.size() < 3 ||
            command.compare(command.size() - 3, 3, " \\\n") != 0)
            break;
        line = end + 1;
    }
    return command;
}

// The number (from 1) of the file operation of a run's log that first
// writes the file named; 0 when none does.
int FirstWriteOf(const std::vector<std::string>& log, const std::string& name) {
    int number = 0;
    for (const std::string& line : log) {
        if (!line.starts_with("file ")) continue;
        ++number;
        if (line.starts_with("file write ") && line.find("\\" + name + " ") != std::string::npos)
            return number;
    }
    return 0;
}

class PrintedCommandsE2eTest : public DataSetFixture {
  protected:
    std::string UndoDir() const { return journal / "undo"; }
    // The headless run, keeping its journal where tbupgrade looks with
    // TBUPGRADE_UNDO_DIR.
    HeadlessResult RunKept(const std::string& keys, std::vector<std::string> extra = {}) {
        extra.insert(extra.begin(), {"--undo-dir", UndoDir()});
        return Run(keys, extra);
    }
    // tbupgrade's own command on the history, as the user types it in the
    // data directory.
    ProgramResult Upgrade(std::vector<std::string> args) {
        args.insert(args.begin(), {"/usr/bin/env", "TBUPGRADE_UNDO_DIR=" + UndoDir(), TB_UPGRADE});
        return RunProgram(args, Data());
    }
    // The command pasted into a shell with no environment, elsewhere.
    ProgramResult Paste(const std::string& command) {
        return RunProgram({"/usr/bin/env", "-i", "bash", "-c", command}, elsewhere.Path());
    }

    TempDirectory journal{"tb-printed-journal"};
    TempDirectory elsewhere{"tb-printed-elsewhere"};
};

// A situation: what brings the program to print the command (its output
// returned), the line the command follows, and what the pasted command
// must have done.
struct PrintedCase {
    const char* Name;
    const char* What;
    std::function<std::string()> Situation;
    std::function<void(const ProgramResult&)> Check;
};

TEST_F(PrintedCommandsE2eTest, EachPrintedCommandDoesWhatItsLineSays) {
    const auto stoppedRun = [this]() {
        EXPECT_EQ(RunKept("{Enter}{Enter}yy{Enter}", {"--fail", "1500"}).ExitCode, 1);
    };
    Tree before;
    Tree afterRun;
    const auto putBack = [&before, this](const ProgramResult& pasted) {
        EXPECT_EQ(pasted.ExitCode, 0) << pasted.Stderr;
        EXPECT_TRUE(Snapshot(work.Path()) == before) << Difference(before, Snapshot(work.Path()));
    };
    const std::vector<PrintedCase> cases = {
        {"an undo of the data directory after a run stopped writing TB.CFG where it started",
         "To put every file back as it was before that run",
         [this]() {
             // Started in the program directory, which is the data set it
             // is filed under until one is chosen.
             const std::vector<std::string> inProgramDir = {"--cwd", "C:\\TB"};
             const int write = FirstWriteOf(RunKept("{Esc}", inProgramDir).Log, "TEMP.CFG");
             fs::remove_all(UndoDir());
             fs::remove(work / "TB/TB.CFG");
             std::vector<std::string> failing = inProgramDir;
             failing.insert(failing.end(), {"--fail", std::to_string(write)});
             EXPECT_EQ(RunKept("{Esc}", failing).ExitCode, 1);
             const ProgramResult undo = Upgrade({"--undo"});
             EXPECT_EQ(undo.ExitCode, 1);
             EXPECT_NE(undo.Stderr.find("no run to undo for " + fs::canonical(Data()).string()),
                       std::string::npos)
                 << undo.Stderr;
             EXPECT_NE(undo.Stderr.find("run 1 of " + fs::canonical(work / "TB").string() +
                                        " did not complete"),
                       std::string::npos)
                 << undo.Stderr;
             return undo.Stderr;
         },
         putBack},
        {"the refusal of a run on top of a stopped one, to undo it",
         "To put every file back as it was before that run",
         [&, this]() {
             stoppedRun();
             return RunKept("{Enter}{Enter}yy").Stderr;
         },
         putBack},
        {"the refusal of a run on top of a stopped one, to keep its files",
         "To keep the files as that run left them",
         [&, this]() {
             stoppedRun();
             afterRun = Snapshot(work.Path());
             return RunKept("{Enter}{Enter}yy").Stderr;
         },
         [&, this](const ProgramResult& pasted) {
             EXPECT_EQ(pasted.ExitCode, 0) << pasted.Stderr;
             EXPECT_TRUE(Snapshot(work.Path()) == afterRun);
             EXPECT_TRUE(LatestRunJournalPath(UndoDir()).empty());
         }},
        {"--history, to undo the latest run", "To undo the latest",
         [this]() {
             EXPECT_EQ(RunKept("{Enter}{Enter}yy").ExitCode, 0);
             return Upgrade({"--history"}).Stdout;
         },
         putBack},
        {"a file changed since the run, to undo over it", "To undo the run over these changes",
         [this]() {
             EXPECT_EQ(RunKept("{Enter}{Enter}yy").ExitCode, 0);
             std::ofstream(Data() + "/TB.PH1", std::ios::app) << "typed since";
             return Upgrade({"--undo"}).Stderr;
         },
         putBack},
        {"an undo with earlier runs left, to list them",
         "1 earlier run(s) can be undone in turn; to list them",
         [this]() {
             EXPECT_EQ(RunKept("{Enter}{Enter}yy").ExitCode, 0);
             EXPECT_EQ(RunKept("{Enter}{Enter}yy", {"UP"}).ExitCode, 0);
             return Upgrade({"--undo"}).Stdout;
         },
         [this](const ProgramResult& pasted) {
             EXPECT_EQ(pasted.ExitCode, 0) << pasted.Stderr;
             EXPECT_NE(pasted.Stdout.find("Runs of " + fs::canonical(Data()).string()),
                       std::string::npos)
                 << pasted.Stdout;
         }},
    };
    for (const PrintedCase& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(work.Path());
        fs::remove_all(UndoDir());
        SetUp();
        Write(WholeDataSet());
        before = Snapshot(work.Path());
        const std::string output = c.Situation();
        const std::string command = PrintedAfter(output, c.What);
        ASSERT_FALSE(command.empty()) << "no command after \"" << c.What << "\" in:\n" << output;
        c.Check(Paste(command));
    }
}

// The sample writer's commands: the undo it names puts the sample back
// after a run, pasted anywhere.
TEST_F(PrintedCommandsE2eTest, TheSampleWritersUndoPutsTheSampleBack) {
    fs::remove_all(work.Path());
    const ProgramResult written = RunProgram(
        {"/usr/bin/env", "TBUPGRADE_UNDO_DIR=" + UndoDir(), TB_WRITE_OLD, "--sample", work.Path()},
        elsewhere.Path());
    ASSERT_EQ(written.ExitCode, 0) << written.Stderr;
    const Tree before = Snapshot(work.Path());
    ASSERT_EQ(RunKept("{Enter}{Enter}yy").ExitCode, 0);
    ASSERT_FALSE(Snapshot(work.Path()) == before);
    const std::string undo =
        PrintedAfter(written.Stdout, "Afterwards, to put every file back as it was");
    ASSERT_FALSE(undo.empty()) << written.Stdout;
    const ProgramResult pasted = Paste(undo);
    EXPECT_EQ(pasted.ExitCode, 0) << pasted.Stderr;
    EXPECT_TRUE(Snapshot(work.Path()) == before) << Difference(before, Snapshot(work.Path()));
    // The command to convert names both directories.
    const std::string convert = PrintedAfter(written.Stdout, "To convert it");
    for (const char* dir : {"/TB", "/DATA"}) {
        EXPECT_NE(convert.find(work.Path() + dir), std::string::npos) << convert;
    }
}

}  // namespace
}  // namespace tb::testing
