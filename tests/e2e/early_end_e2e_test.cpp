// A run that ends before its first conversion says exactly what it
// changed: only TB.CFG, or nothing at all where every change failed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/data_set_fixture.h"
#include "tests/e2e/file_tree.h"
#include "tests/e2e/program_runner.h"
#include "tests/e2e/whole_data_set.h"

namespace tb::testing {
namespace {

namespace fs = std::filesystem;

// Runs a shell script in a mount namespace of its own where dir is
// mounted read-only (the other arguments follow as $1, $2, ...).
const std::string ReadOnlyScript =
    "dir=\"$1\"; shift; mount --bind \"$dir\" \"$dir\" && "
    "mount -o remount,bind,ro \"$dir\" \"$dir\" && exec \"$@\"";

class EarlyEndE2eTest : public DataSetFixture {
  protected:
    std::string UndoDir() const { return journal / "undo"; }
    std::vector<std::string> Headless(const std::string& keys) const {
        return {TB_HEADLESS, "--drive",    "C=" + work.Path(), "--cwd",
                "C:\\DATA",  "--env",      "TB=C:\\TB",        "--keys",
                keys,        "--undo-dir", UndoDir()};
    }
    ProgramResult History() {
        return RunProgram({TB_HEADLESS, "--undo-dir", UndoDir(), "--history", "--data-dir", Data()},
                          work.Path());
    }
    // The program run with the whole data set read-only, as on a
    // read-only file system; false where no mount namespace can be made.
    bool RunReadOnly(const std::string& keys, ProgramResult& result) {
        const ProgramResult probe = RunProgram(
            {"/usr/bin/unshare", "-rm", "/bin/sh", "-c", ReadOnlyScript, "sh", work.Path(),
             "/bin/sh", "-c", "! (: >\"$0/probe\") 2>/dev/null", work.Path()},
            work.Path());
        if (probe.ExitCode != 0) return false;
        std::vector<std::string> command = {"/usr/bin/unshare", "-rm", "/bin/sh",  "-c",
                                            ReadOnlyScript,     "sh",  work.Path()};
        for (const std::string& arg : Headless(keys)) command.push_back(arg);
        result = RunProgram(command, work.Path());
        return true;
    }

    TempDirectory journal{"tb-early-journal"};
};

TEST_F(EarlyEndE2eTest, EscAtTheFirstPromptSaysOnlyTbCfgWasWritten) {
    Write(WholeDataSet());
    ASSERT_FALSE(fs::exists(work / "TB/TB.CFG"));
    const Tree data = Snapshot(Data());
    const ProgramResult run = RunProgram(Headless("{Esc}"), work.Path());
    EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
    EXPECT_TRUE(run.Stdout.starts_with("Only TB.CFG was written; no data file changed.\n"))
        << run.Stdout;
    EXPECT_NE(run.Stdout.find("To put TB.CFG back as it was before this run:\n"), std::string::npos)
        << run.Stdout;
    EXPECT_TRUE(fs::exists(work / "TB/TB.CFG"));
    EXPECT_TRUE(Snapshot(Data()) == data) << Difference(data, Snapshot(Data()));
    const ProgramResult history = History();
    EXPECT_NE(history.Stdout.find("  completed, settings only  "), std::string::npos)
        << history.Stdout;
}

TEST_F(EarlyEndE2eTest, OnAReadOnlyFileSystemNothingChangedAndNoUndoIsOffered) {
    Write(WholeDataSet());
    const Tree before = Snapshot(work.Path());
    ProgramResult run;
    if (!RunReadOnly("{Esc}", run)) GTEST_SKIP() << "no mount namespace can be made here";
    EXPECT_EQ(run.ExitCode, 1) << run.Stderr;
    EXPECT_EQ(run.Stdout, "The run ended; no file was changed.\n");
    EXPECT_TRUE(Snapshot(work.Path()) == before);
    const ProgramResult history = History();
    EXPECT_EQ(history.ExitCode, 1);
    EXPECT_NE(history.Stderr.find("no runs recorded for "), std::string::npos) << history.Stderr;
}

}  // namespace
}  // namespace tb::testing
