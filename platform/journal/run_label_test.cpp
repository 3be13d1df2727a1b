/*
 * Checks the run labels against journal contents built in memory from lists of paths. The first
 * two tests walk tables of cases and need no files, since the settings and year checks read only
 * the path text. The last one works in a temporary directory, because ChangedNothing asks whether
 * a path exists now.
 */
#include "platform/journal/run_label.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/temp_directory.h"

namespace tb::platform {
namespace {

using journal::Guard;
using journal::JournalContents;
using journal::RunEnd;

// In capitals, so the lower-case temp.cfg below also tests that letter case is ignored.
const std::vector<std::string> Settings = {"TB.CFG", "TEMP.CFG"};

// Gives each path one guard without a kept name; callers set Undoing, Arguments or KeptName
// afterwards.
JournalContents RunOf(const std::vector<std::string>& paths, RunEnd end = RunEnd::Completed) {
    JournalContents run;
    run.DataSet = "/home/ann/DATA";
    run.End = end;
    for (const std::string& path : paths) run.Guards.push_back({path, {}, 0, {}, false});
    return run;
}

TEST(RunLabelTest, SettingsOnlyAndTheFiscalYearsComeFromThePathsChanged) {
    struct Case {
        const char* Name;
        std::vector<std::string> Paths;
        bool SettingsOnly;
        std::vector<std::string> Years;
    };
    // The year cases mix order and repeats: 1990, 1989, 1990 must come back as 1989, 1990.
    for (const Case& c : std::vector<Case>{
             {"the settings and their work file",
              {"/home/ann/TB/TB.CFG", "/home/ann/TB/temp.cfg"},
              true,
              {}},
             {"nothing changed", {}, false, {}},
             {"a file of the fiscal year beside the settings",
              {"/home/ann/TB/TB.CFG", "/home/ann/DATA/1989/CONTROL.FIL"},
              false,
              {"1989"}},
             {"the phone directory only", {"/home/ann/DATA/TB.PH1"}, false, {}},
             {"two years, each once, in order",
              {"/home/ann/DATA/1990/CODES.FIL", "/home/ann/DATA/1989/CODES.FIL",
               "/home/ann/DATA/1990/BILLS.FIL"},
              false,
              {"1989", "1990"}},
             {"no year: five digits, letters, a year deeper down or in another directory",
              {"/home/ann/DATA/19890/A", "/home/ann/DATA/89ab/A", "/home/ann/DATA/old/1989/A",
               "/home/ann/OTHER/1989/A", "/home/ann/DATA/1989"},
              false,
              {}},
         }) {
        const JournalContents run = RunOf(c.Paths);
        EXPECT_EQ(ChangedSettingsOnly(run, Settings), c.SettingsOnly) << c.Name;
        EXPECT_EQ(FiscalYearsChanged(run), c.Years) << c.Name;
    }
}

TEST(RunLabelTest, TheHeadingSaysHowTheRunEndedAndWhatItConverted) {
    struct Case {
        RunEnd End;
        bool Undoing;
        std::vector<std::string> Paths;
        std::string Arguments;
        std::string Tail;
    };
    // Two files of one year, so the heading must name 1989 once, in the singular, yet count 2
    // files.
    const std::vector<std::string> year = {"/home/ann/DATA/1989/A", "/home/ann/DATA/1989/B"};
    for (const Case& c : std::vector<Case>{
             {RunEnd::Completed, false, year, "", "  completed  fiscal year 1989  2 files"},
             {RunEnd::Stopped, false, year, "", "  stopped on an error  fiscal year 1989  2 files"},
             {RunEnd::Interrupted,
              false,
              {"/home/ann/TB/TB.CFG"},
              "",
              "  ended by Ctrl-C, settings only  1 file"},
             {RunEnd::NotEnded, false, {"/home/ann/DATA/TB.PH1"}, "UP", "  UP  killed  1 file"},
             {RunEnd::Stopped, true, year, "", "  being undone  fiscal year 1989  2 files"},
         }) {
        RunSummary summary;
        summary.Number = 3;
        summary.Contents = RunOf(c.Paths, c.End);
        // Set after RunOf, whose result replaces the whole of Contents.
        summary.Contents.Undoing = c.Undoing;
        summary.Contents.Arguments = c.Arguments;
        const std::string heading = RunHeading(summary, Settings);
        // Only the two ends of the heading are compared; the start time between them depends on
        // the local time zone.
        EXPECT_TRUE(heading.starts_with("run 3  ")) << heading;
        EXPECT_TRUE(heading.ends_with(c.Tail)) << heading;
    }
}

// One path that exists, or one guard with a kept name, is enough to make the answer false.
TEST(RunLabelTest, NothingChangedOnlyWhereEveryPathIsStillAbsent) {
    testing::TempDirectory dir{"tb-run-label"};
    const std::string absent = dir.Path() + "/TEMP.CFG";
    const std::string made = dir.Path() + "/TB.CFG";
    // The unnamed stream is destroyed at the end of this statement, so the file is written and
    // closed before the checks look for it.
    std::ofstream(made) << "settings";
    EXPECT_TRUE(ChangedNothing(RunOf({absent})));
    EXPECT_FALSE(ChangedNothing(RunOf({absent, made})));
    JournalContents kept = RunOf({absent});
    // The path is still absent, but a kept name alone rules out "nothing changed", so a file that
    // is now gone is not mistaken for one that never was.
    kept.Guards[0].KeptName = "1";
    EXPECT_FALSE(ChangedNothing(kept));
}

}  // namespace
}  // namespace tb::platform
