// The undo journal end to end: runs that complete, stop on a failure or are
// killed anywhere, then --undo; the refusal to run on top of an unfinished
// run; changed files and --force; --discard-undo; repeats of UP.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "oldwriter/large_data_set.h"
#include "oldwriter/old_data_set_writer.h"
#include "support/child_process.h"
#include "tests/e2e/data_set_fixture.h"
#include "tests/e2e/file_tree.h"
#include "tests/e2e/headless_runner.h"
#include "tests/e2e/program_runner.h"
#include "tests/e2e/whole_data_set.h"

namespace tb::testing {
namespace {

namespace fs = std::filesystem;

// Gives every file of the data and fiscal-year directories a name in mixed
// case, "Codes.fil", as the earlier version's files often have.
void MixLetterCase(const fs::path& directory) {
    for (const auto& entry : fs::directory_iterator(directory)) {
        if (!entry.is_regular_file()) continue;
        std::string name = entry.path().filename().string();
        for (size_t i = 1; i < name.size(); ++i) {
            if (name[i] >= 'A' && name[i] <= 'Z') name[i] = static_cast<char>(name[i] + 32);
        }
        fs::rename(entry.path(), directory / name);
    }
}

class UndoJournalE2eTest : public DataSetFixture {
  protected:
    std::string UndoDir() const { return journal / "undo"; }
    std::vector<std::string> WithUndo(std::vector<std::string> extra = {}) const {
        extra.insert(extra.begin(), {"--undo-dir", UndoDir()});
        return extra;
    }
    // --undo, --history or --discard-undo on the data set C:\DATA.
    HeadlessResult Undo(std::vector<std::string> extra = {}) {
        extra.insert(extra.begin(), {"--data-dir", Data()});
        return RunHeadless(WithUndo(extra), work.Path());
    }
    // --undo until no run is left: the runs undone, each of whose output
    // names files of the work tree.
    // The --undo that ended the loop is kept in lastUndo.
    int UndoAll(std::string* output = nullptr) {
        int runs = 0;
        for (; (lastUndo = Undo({"--undo"})).ExitCode == 0; ++runs) {
            EXPECT_NE(lastUndo.Stdout.find(" " + work.Path() + "/"), std::string::npos)
                << "no file named: " << lastUndo.Stdout;
            if (output != nullptr) *output += lastUndo.Stdout;
        }
        return runs;
    }
    bool JournalExists() const { return !LatestRunJournalPath(UndoDir()).empty(); }
    std::string JournalText() const { return ReadFile(LatestRunJournalPath(UndoDir())); }

    void WriteMixedCase(const oldwriter::OldDataSet& set) {
        Write(set);
        MixLetterCase(Data());
        MixLetterCase(Year());
    }

    // A run on top of the unfinished one does not start, and says how to
    // go on (its message kept for RunOutput).
    bool RefusesRun() {
        HeadlessResult refused = Run("{Enter}{Enter}yy", WithUndo());
        lastRunStderr = refused.Stderr;
        return refused.ExitCode == 2 &&
               refused.Stderr.find("--undo-dir " + UndoDir() + " --undo") != std::string::npos &&
               refused.Stderr.find("--discard-undo") != std::string::npos;
    }

    const std::string& RunOutput() const { return lastRunStderr; }

    TempDirectory journal{"tb-journal"};
    std::string lastRunStderr;
    HeadlessResult lastUndo;
};

// The numbers (from 1) of the file operations of a run's log that delete
// or rename a file: the steps where a stop leaves a family half done.
std::vector<int> ReplacingOperations(const std::vector<std::string>& log) {
    std::vector<int> numbers;
    int number = 0;
    for (const std::string& line : log) {
        if (!line.starts_with("file ")) continue;
        ++number;
        if (line.starts_with("file delete ") || line.starts_with("file rename "))
            numbers.push_back(number);
    }
    return numbers;
}

TEST_F(UndoJournalE2eTest, AnyEndOfARunIsUndoneToTheLetter) {
    WriteMixedCase(WholeDataSet());
    const Tree before = Snapshot(work.Path());
    ASSERT_TRUE(before.contains("DATA/1989/Codes.fil"));

    // A measuring run on a copy tells where the run replaces files.
    TempDirectory scratch{"tb-journal-count"};
    fs::copy(work.Path(), scratch.Path(), fs::copy_options::recursive);
    HeadlessResult counted =
        RunHeadless({"--drive", "C=" + scratch.Path(), "--cwd", "C:\\DATA", "--env", "TB=C:\\TB",
                     "--date", "1989-12-21", "--keys", "{Enter}{Enter}yy"},
                    scratch.Path());
    ASSERT_EQ(counted.ExitCode, 0);
    const std::vector<int> replacing = ReplacingOperations(counted.Log);
    ASSERT_GT(replacing.size(), 6u);
    auto failAt = [&replacing](size_t index) {
        return std::vector<std::string>{"--fail", std::to_string(replacing[index])};
    };

    struct Case {
        std::string Name;
        std::vector<std::string> Extra;
        bool Completes;
        bool Blocks;  // the next run is refused
    };
    // The first replacing step is TB.CFG's, in the program directory: a
    // run stopped there changed nothing of the data set and blocks none.
    const std::vector<Case> cases = {
        {"completed", {}, true, false},
        {"stopped at the first replacing step", failAt(0), false, false},
        {"stopped at the second", failAt(1), false, true},
        {"stopped a third of the way", failAt(replacing.size() / 3), false, true},
        {"stopped half way", failAt(replacing.size() / 2), false, true},
        {"stopped at the last replacing step", failAt(replacing.size() - 1), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        HeadlessResult run = Run("{Enter}{Enter}yy{Enter}", WithUndo(c.Extra));
        ASSERT_EQ(run.ExitCode, c.Completes ? 0 : 1) << run.Stderr;
        ASSERT_FALSE(Snapshot(work.Path()) == before);
        EXPECT_NE(JournalText().find(c.Completes ? "end completed" : "end stopped"),
                  std::string::npos);
        EXPECT_EQ(JournalText().find(Data() + "/") != std::string::npos, c.Blocks || c.Completes);
        // A run let in adds its own run to the history, undone first.
        EXPECT_EQ(RefusesRun(), c.Blocks);
        EXPECT_GE(UndoAll(), 1);
        const Tree after = Snapshot(work.Path());
        EXPECT_TRUE(after == before) << Difference(before, after);
        EXPECT_FALSE(JournalExists());
    }
}

// The guards a journal text holds: its "kept" and "absent" lines.
long GuardCount(const std::string& text) {
    long count = 0;
    for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; ++at) {
        if (text.compare(at + 1, 5, "kept ") == 0 || text.compare(at + 1, 7, "absent ") == 0)
            ++count;
    }
    return count;
}

long CountLines(const std::string& text, const std::string& start) {
    long count = text.starts_with(start) ? 1 : 0;
    for (size_t at = 0; (at = text.find("\n" + start, at)) != std::string::npos; ++at) ++count;
    return count;
}

TEST_F(UndoJournalE2eTest, ARunKilledAnywhereIsUndoneToTheLetter) {
    // The benchmark's data set, sized to take about a second under the
    // sanitizers.
    const fs::path pristine = journal / "pristine";
    fs::create_directories(pristine / "TB");
    fs::create_directories(pristine / "DATA/1989");
    std::ofstream(pristine / "TB/TB.EXE") << "stand-in";
    std::string error;
    ASSERT_TRUE(oldwriter::WriteOldDataSet(oldwriter::LargeDataSet(40, 800),
                                           (pristine / "DATA").string(),
                                           (pristine / "DATA/1989").string(), error))
        << error;
    MixLetterCase(pristine / "DATA");
    MixLetterCase(pristine / "DATA/1989");
    const Tree before = Snapshot(pristine);

    auto freshCopy = [&] {
        fs::remove_all(work.Path());
        fs::copy(pristine, work.Path(), fs::copy_options::recursive);
    };
    const std::vector<std::string> args = {
        "--drive", "C=" + work.Path(), "--cwd",  "C:\\DATA",         "--env",      "TB=C:\\TB",
        "--date",  "1989-12-21",       "--keys", "{Enter}{Enter}yy", "--undo-dir", UndoDir()};

    // A whole run tells how many file operations it makes; the run kills
    // itself before one of them, spread from the one after its first
    // creation (its first change) to its last, so that where it stops
    // does not hang on how quickly anything outside it looks.
    freshCopy();
    const HeadlessResult counted = RunHeadless(args, work.Path(), 300);
    ASSERT_EQ(counted.ExitCode, 0);
    const long whole = GuardCount(JournalText());
    ASSERT_GT(whole, 40);
    ASSERT_EQ(Undo({"--undo"}).ExitCode, 0);
    long operations = 0;
    long firstChange = 0;
    for (const std::string& event : counted.Log) {
        if (!event.starts_with("file ")) continue;
        ++operations;
        if (firstChange == 0 && event.starts_with("file create ")) firstChange = operations + 1;
    }
    ASSERT_GT(firstChange, 0);
    ASSERT_GT(operations, firstChange);

    constexpr int Points = 10;
    std::printf("killed after guard  of  ended  refused  removed  put back  restored\n");
    for (int point = 0; point < Points; ++point) {
        SCOPED_TRACE("kill point " + std::to_string(point));
        const long target = firstChange + (operations - firstChange) * point / (Points - 1);
        freshCopy();
        std::vector<std::string> killed = args;
        killed.insert(killed.end(), {"--fail", std::to_string(target) + ":kill"});
        const HeadlessResult run = RunHeadless(killed, work.Path(), 300);
        ASSERT_EQ(run.ExitCode, -1) << "the run did not stop before its file operation " << target
                                    << " of " << operations << ": " << run.Stderr;
        const std::string text = JournalText();
        const bool ended = text.find("\nend ") != std::string::npos;
        EXPECT_FALSE(ended);
        // Only a run that changed the data set blocks the next; one that
        // wrote the program directory's TB.CFG alone lets it in.
        const bool refused = RefusesRun();
        EXPECT_EQ(refused, text.find(" " + Data() + "/") != std::string::npos);
        std::string output;
        EXPECT_GE(UndoAll(&output), 1) << "the undo ended with " << lastUndo.ExitCode << ": "
                                       << lastUndo.Stdout << lastUndo.Stderr;
        const Tree after = Snapshot(work.Path());
        EXPECT_TRUE(after == before) << Difference(before, after);
        std::printf("%18ld  %2ld  %5s  %7s  %7ld  %8ld  %8s\n", GuardCount(text), whole,
                    ended ? "yes" : "no", refused ? "yes" : "no", CountLines(output, "removed "),
                    CountLines(output, "put back "), after == before ? "yes" : "NO");
    }
}

TEST_F(UndoJournalE2eTest, AFileChangedSinceTheRunStopsTheUndoUnlessForced) {
    WriteMixedCase(WholeDataSet());
    const Tree before = Snapshot(work.Path());
    ASSERT_EQ(Run("{Enter}{Enter}yy", WithUndo()).ExitCode, 0);
    std::ofstream(Data() + "/Tb.ph1", std::ios::app) << "typed in later";
    const Tree changed = Snapshot(work.Path());

    HeadlessResult refused = Undo({"--undo"});
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_NE(refused.Stderr.find("changed since the run: " + Data() + "/Tb.ph1"),
              std::string::npos)
        << refused.Stderr;
    EXPECT_TRUE(Snapshot(work.Path()) == changed) << Difference(changed, Snapshot(work.Path()));
    EXPECT_TRUE(JournalExists());

    HeadlessResult forced = Undo({"--undo", "--force"});
    EXPECT_EQ(forced.ExitCode, 0) << forced.Stderr;
    EXPECT_TRUE(Snapshot(work.Path()) == before) << Difference(before, Snapshot(work.Path()));
}

// A run started elsewhere and refused at its data directory, because the
// data set's latest run or undo did not complete, changes nothing: not
// even TB.CFG, which the start-up writes when it is missing. It ends with
// status 2, and the directory it started in keeps no run of it.
TEST_F(UndoJournalE2eTest, ARunRefusedAtItsDataDirectoryChangesNothing) {
    WriteMixedCase(WholeDataSet());
    const fs::path pristine = journal / "pristine";
    fs::copy(work.Path(), pristine, fs::copy_options::recursive);
    struct Case {
        std::string Name;
        std::function<void()> LeaveUnfinished;
        bool ConfigThere;
    };
    auto unfinishedUndo = [&] {
        ASSERT_EQ(Run("{Enter}{Enter}yy{Enter}", WithUndo()).ExitCode, 0);
        ASSERT_NE(Undo({"--undo", "--fail-undo", "3:kill"}).ExitCode, 0);
    };
    auto unfinishedRun = [&] {
        ASSERT_EQ(Run("{Enter}{Enter}yy{Enter}", WithUndo({"--fail", "1500"})).ExitCode, 1);
    };
    const Case cases[] = {
        {"a killed undo, no TB.CFG", unfinishedUndo, false},
        {"a killed undo, TB.CFG there", unfinishedUndo, true},
        {"a stopped run, no TB.CFG", unfinishedRun, false},
        {"a stopped run, TB.CFG there", unfinishedRun, true},
    };
    std::string clear;
    for (int i = 0; i < 12; ++i) clear += "{BS}";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(UndoDir());
        fs::remove_all(work.Path());
        fs::copy(pristine, work.Path(), fs::copy_options::recursive);
        c.LeaveUnfinished();
        const std::string config = work / "TB/TB.CFG";
        if (c.ConfigThere) {
            ASSERT_TRUE(fs::exists(config));
        } else {
            fs::remove(config);
        }
        const Tree before = Snapshot(work.Path());
        HeadlessResult refused = RunHeadless(
            WithUndo({"--drive", "C=" + work.Path(), "--cwd", "C:\\TB", "--env", "TB=C:\\TB",
                      "--date", "1989-12-21", "--keys", clear + "C:\\DATA{Enter}{Enter}yy{Enter}"}),
            work.Path());
        EXPECT_EQ(refused.ExitCode, 2) << refused.Stderr;
        ASSERT_FALSE(refused.Screen.empty());
        std::string screen;
        for (const std::string& line : refused.Screen) screen += line + "\n";
        EXPECT_NE(screen.find("The undo journal keeps this data set; nothing in it was changed:"),
                  std::string::npos)
            << screen;
        const Tree after = Snapshot(work.Path());
        EXPECT_TRUE(after == before) << Difference(before, after);
        HeadlessResult history =
            RunHeadless(WithUndo({"--history", "--data-dir", work / "TB"}), work.Path());
        EXPECT_EQ(history.ExitCode, 1) << history.Stdout;
        EXPECT_NE(history.Stderr.find("no run"), std::string::npos) << history.Stderr;
    }
}

TEST_F(UndoJournalE2eTest, DiscardingTheJournalKeepsTheFilesAndAllowsARun) {
    Write(WholeDataSet());
    ASSERT_EQ(Run("{Enter}{Enter}yy{Enter}", WithUndo({"--fail", "1500"})).ExitCode, 1);
    const Tree stopped = Snapshot(work.Path());
    EXPECT_TRUE(RefusesRun());

    HeadlessResult discarded = Undo({"--discard-undo"});
    EXPECT_EQ(discarded.ExitCode, 0) << discarded.Stderr;
    EXPECT_FALSE(JournalExists());
    EXPECT_TRUE(Snapshot(work.Path()) == stopped) << Difference(stopped, Snapshot(work.Path()));
    EXPECT_EQ(Undo({"--undo"}).ExitCode, 1);
    EXPECT_NE(Run("{Enter}{Enter}yy{Enter}", WithUndo()).ExitCode, 2);
}

TEST_F(UndoJournalE2eTest, UpTwiceChangesNothingTheSecondTime) {
    fs::remove_all(work.Path());
    ASSERT_EQ(std::system(
                  (std::string(TB_WRITE_OLD) + " --sample " + work.Path() + " >/dev/null").c_str()),
              0);
    const Tree before = Snapshot(work.Path());
    ASSERT_EQ(Run("{Enter}{Enter}yy", WithUndo({"UP"})).ExitCode, 0);
    const Tree converted = Snapshot(work.Path());
    ASSERT_FALSE(converted == before);

    // No question is asked: keys for one would be missing (exit 3).
    HeadlessResult again = Run("{Enter}{Enter}", WithUndo({"UP"}));
    EXPECT_EQ(again.ExitCode, 0) << again.Stderr;
    EXPECT_TRUE(Snapshot(work.Path()) == converted) << Difference(converted, Snapshot(work.Path()));

    EXPECT_EQ(Undo({"--undo"}).ExitCode, 0);
    EXPECT_TRUE(Snapshot(work.Path()) == converted) << Difference(converted, Snapshot(work.Path()));
    // The memory of the converted files outlives the undo of a run that
    // did not touch them.
    EXPECT_EQ(Run("{Enter}{Enter}", WithUndo({"UP"})).ExitCode, 0);
    EXPECT_TRUE(Snapshot(work.Path()) == converted) << Difference(converted, Snapshot(work.Path()));
}

TEST_F(UndoJournalE2eTest, AnUndoKilledOrFailedAtAnyStepGoesOnWhenRepeated) {
    WriteMixedCase(WholeDataSet());
    const Tree before = Snapshot(work.Path());
    // A measuring undo tells the steps: its mark, each change, the drop.
    ASSERT_EQ(Run("{Enter}{Enter}yy{Enter}", WithUndo()).ExitCode, 0);
    HeadlessResult measured = Undo({"--undo"});
    ASSERT_EQ(measured.ExitCode, 0) << measured.Stderr;
    const long steps =
        2 + CountLines(measured.Stdout, "removed ") + CountLines(measured.Stdout, "put back ");
    ASSERT_GT(steps, 20);

    std::printf("undo step  of  how   first exit  run refused  undo again  restored\n");
    for (const char* how : {"kill", "EIO"}) {
        for (long step = 1; step <= steps; ++step) {
            SCOPED_TRACE(std::string(how) + " at undo step " + std::to_string(step));
            ASSERT_EQ(Run("{Enter}{Enter}yy{Enter}", WithUndo()).ExitCode, 0);
            const std::string fail = std::to_string(step) + (how[0] == 'k' ? ":kill" : "");
            HeadlessResult cut = Undo({"--undo", "--fail-undo", fail});
            EXPECT_NE(cut.ExitCode, 0);
            // Once the undo is marked, no run is let in until it is done.
            const bool refused = RefusesRun();
            EXPECT_EQ(refused, step > 1);
            if (refused) {
                EXPECT_NE(RunOutput().find("undo of run"), std::string::npos);
            }
            HeadlessResult again = Undo({"--undo"});
            EXPECT_EQ(again.ExitCode, 0) << again.Stderr;
            if (!refused) UndoAll();
            const Tree after = Snapshot(work.Path());
            EXPECT_TRUE(after == before) << Difference(before, after);
            EXPECT_FALSE(JournalExists());
            std::printf("%9ld  %2ld  %4s  %10d  %11s  %10d  %8s\n", step, steps, how, cut.ExitCode,
                        refused ? "yes" : "no", again.ExitCode, after == before ? "yes" : "NO");
        }
    }
}

// A killed undo, then a file it had put back changed by the user: the next
// undo names it and puts back the rest; --force leaves it as it is and
// finishes; every other file is as before the run.
TEST_F(UndoJournalE2eTest, AFilePutBackByAKilledUndoAndChangedSinceIsNamedAndForcedOver) {
    WriteMixedCase(WholeDataSet());
    const Tree before = Snapshot(work.Path());
    // Step 1 marks the undo; the first steps after it remove what the last
    // family made, the later ones put originals back too: kills from the
    // first step after a put back, then further on.
    int tested = 0;
    for (int step = 3; tested < 3 && step < 200; step += tested == 0 ? 1 : 7) {
        SCOPED_TRACE("killed at undo step " + std::to_string(step));
        ASSERT_EQ(Run("{Enter}{Enter}yy{Enter}", WithUndo()).ExitCode, 0);
        const Tree converted = Snapshot(work.Path());
        HeadlessResult cut = Undo({"--undo", "--fail-undo", std::to_string(step) + ":kill"});
        ASSERT_NE(cut.ExitCode, 0);
        // A file the run had changed that is as before again was put back.
        const Tree cutTree = Snapshot(work.Path());
        std::string touched;
        for (const auto& [name, bytes] : cutTree) {
            if (bytes != "/" && before.contains(name) && before.at(name) == bytes &&
                (!converted.contains(name) || converted.at(name) != bytes)) {
                touched = name;
                break;
            }
        }
        if (touched.empty()) {
            // Nothing put back yet: the undo goes on as from any kill.
            ASSERT_EQ(Undo({"--undo"}).ExitCode, 0);
            ASSERT_TRUE(Snapshot(work.Path()) == before);
            continue;
        }
        ++tested;
        std::ofstream(work.Path() + "/" + touched, std::ios::app) << "typed in later";
        Tree expected = before;
        expected[touched] += "typed in later";

        HeadlessResult named = Undo({"--undo"});
        EXPECT_EQ(named.ExitCode, 1);
        EXPECT_NE(named.Stderr.find("changed since put back: " + work.Path() + "/" + touched),
                  std::string::npos)
            << named.Stderr;
        EXPECT_EQ(named.Stdout.find("Every file is as it was"), std::string::npos);
        EXPECT_TRUE(JournalExists());

        HeadlessResult forced = Undo({"--undo", "--force"});
        EXPECT_EQ(forced.ExitCode, 0) << forced.Stderr;
        EXPECT_EQ(forced.Stdout.find("Every file is as it was"), std::string::npos);
        EXPECT_FALSE(JournalExists());
        const Tree after = Snapshot(work.Path());
        EXPECT_TRUE(after == expected) << Difference(expected, after);
        // The next round starts from the tree before the run.
        std::ofstream(work.Path() + "/" + touched, std::ios::trunc | std::ios::binary)
            << before.at(touched);
    }
    EXPECT_EQ(tested, 3);
}

// Started with its standard input, output and error closed, the program
// opens them on /dev/null first: the journal's files never take their
// numbers, so its messages go nowhere and the journal stays as it should.
TEST_F(UndoJournalE2eTest, ClosedStandardDescriptorsAreNoFileOfTheJournal) {
    Write(WholeDataSet());
    const std::vector<std::string> args = {
        TB_HEADLESS, "--drive",    "C=" + work.Path(), "--cwd",      "C:\\DATA",
        "--env",     "TB=C:\\TB",  "--date",           "1989-12-21", "--keys",
        "{Enter}",   "--undo-dir", UndoDir()};
    for (const char* closing : {"2>&-", "0<&- 1>&- 2>&-"}) {
        SCOPED_TRACE(closing);
        fs::remove_all(UndoDir());
        std::vector<std::string> command = {"/bin/sh", "-c", std::string("exec \"$@\" ") + closing,
                                            "sh"};
        command.insert(command.end(), args.begin(), args.end());
        // The keys run out at the fiscal-year prompt: the program says so on
        // its standard error and ends with 3.
        const ProgramResult run = RunProgram(command, work.Path());
        EXPECT_EQ(run.ExitCode, 3) << run.Stderr;
        ASSERT_TRUE(fs::is_directory(UndoDir()));
        for (const auto& entry : fs::recursive_directory_iterator(UndoDir())) {
            if (!entry.is_regular_file()) continue;
            const std::string bytes = ReadFile(entry.path().string());
            EXPECT_EQ(bytes.find("tbupgrade-headless"), std::string::npos) << entry.path();
            if (entry.path().filename() == "lock") {
                EXPECT_EQ(bytes, "") << entry.path();
            }
        }
    }
}

TEST_F(UndoJournalE2eTest, RunsOfADataSetAreUndoneOneByOneBackToTheFirst) {
    Write(WholeDataSet());
    std::string error;
    ASSERT_TRUE(oldwriter::WriteOldDataSet(WholeDataSet(), Data(), Data() + "/1990", error));
    fs::create_directories(work / "TB2");
    std::ofstream(work / "TB2/TB.EXE") << "stand-in";
    const Tree before = Snapshot(work.Path());

    ASSERT_EQ(Run("{Enter}{Enter}yy{Enter}", WithUndo()).ExitCode, 0);
    ASSERT_EQ(Run("{Enter}1990{Enter}yy{Enter}", WithUndo()).ExitCode, 0);
    ASSERT_EQ(Run("{Enter}{Enter}", WithUndo({"UP"})).ExitCode, 0);
    // Esc at the first prompt with another program directory: a default
    // TB.CFG there is all it changes.
    ASSERT_EQ(RunHeadless({"--drive", "C=" + work.Path(), "--cwd", "C:\\DATA", "--env",
                           "TB=C:\\TB2", "--keys", "{Esc}", "--undo-dir", UndoDir()},
                          work.Path())
                  .ExitCode,
              0);
    HeadlessResult history = Undo({"--history"});
    EXPECT_EQ(history.ExitCode, 0);
    EXPECT_EQ(CountLines(history.Stdout, "run "), 4) << history.Stdout;
    EXPECT_NE(history.Stdout.find("run 3  "), std::string::npos);
    EXPECT_NE(history.Stdout.find("  UP  completed"), std::string::npos) << history.Stdout;
    EXPECT_NE(history.Stdout.find(Data() + "/1990/"), std::string::npos);

    // The latest first: Esc's TB.CFG, UP's, 1990, 1989.
    HeadlessResult esc = Undo({"--undo"});
    EXPECT_NE(esc.Stdout.find("removed  " + work / "TB2/TB.CFG"), std::string::npos) << esc.Stdout;
    EXPECT_NE(esc.Stdout.find("3 earlier run(s)"), std::string::npos) << esc.Stdout;
    EXPECT_EQ(UndoAll(), 3);
    const Tree after = Snapshot(work.Path());
    EXPECT_TRUE(after == before) << Difference(before, after);
}

TEST_F(UndoJournalE2eTest, EachDataSetHasItsOwnHistory) {
    Write(WholeDataSet());
    const std::string other = work / "OTHER";
    std::string error;
    ASSERT_TRUE(oldwriter::WriteOldDataSet(WholeDataSet(), other, other + "/1989", error));
    // OTHER's program directory is another, whose TB.CFG offers OTHER.
    fs::create_directories(work / "TB2");
    std::ofstream(work / "TB2/TB.EXE") << "stand-in";
    const Tree before = Snapshot(work.Path());

    // A stopped run on DATA.
    ASSERT_EQ(Run("{Enter}{Enter}yy{Enter}", WithUndo({"--fail", "1500"})).ExitCode, 1);
    HeadlessResult refused = Run("{Enter}{Enter}yy", WithUndo());
    EXPECT_EQ(refused.ExitCode, 2);
    EXPECT_NE(refused.Stderr.find("run 1 of " + Data() + " did not complete"), std::string::npos)
        << refused.Stderr;
    // OTHER is not blocked, and its undo leaves DATA as the stopped run left it.
    const Tree stopped = Snapshot(Data());
    HeadlessResult otherRun = RunHeadless(
        WithUndo({"--drive", "C=" + work.Path(), "--cwd", "C:\\OTHER", "--env", "TB=C:\\TB2",
                  "--date", "1989-12-21", "--keys", "{Enter}{Enter}yy{Enter}"}),
        work.Path());
    ASSERT_EQ(otherRun.ExitCode, 0) << otherRun.Stderr;
    HeadlessResult undoneOther =
        RunHeadless(WithUndo({"--data-dir", other, "--undo"}), work.Path());
    EXPECT_EQ(undoneOther.ExitCode, 0) << undoneOther.Stderr;
    EXPECT_EQ(undoneOther.Stdout.find(Data() + "/"), std::string::npos) << undoneOther.Stdout;
    EXPECT_TRUE(Snapshot(Data()) == stopped);
    EXPECT_EQ(UndoAll(), 1);
    const Tree after = Snapshot(work.Path());
    EXPECT_TRUE(after == before) << Difference(before, after);
}

// A run started in another directory is filed under the data set it
// converts, and is held to that data set's history.
TEST_F(UndoJournalE2eTest, ARunIsFiledUnderTheDataSetItConverts) {
    Write(WholeDataSet());
    const Tree before = Snapshot(work.Path());
    // Esc in the data directory leaves a TB.CFG that offers it.
    ASSERT_EQ(Run("{Esc}", WithUndo()).ExitCode, 0);
    const std::vector<std::string> fromRoot = WithUndo({"--cwd", "C:\\"});
    ASSERT_EQ(
        Run("{Enter}{Enter}yy{Enter}", WithUndo({"--cwd", "C:\\", "--fail", "1500"})).ExitCode, 1);
    // Refused from the data directory at the start, and from the root
    // once the run has entered the data directory, before any change there.
    EXPECT_TRUE(RefusesRun());
    const Tree stopped = Snapshot(work.Path());
    HeadlessResult entered = Run("{Enter}{Enter}yy{Enter}", fromRoot);
    EXPECT_EQ(entered.ExitCode, 2);
    EXPECT_NE(entered.Screen.at(24).find("run 2 of " + Data() + " did not complete"),
              std::string::npos)
        << entered.Screen.at(23) << "\n"
        << entered.Screen.at(24);
    EXPECT_TRUE(Snapshot(work.Path()) == stopped) << Difference(stopped, Snapshot(work.Path()));

    EXPECT_EQ(UndoAll(), 2);
    const Tree after = Snapshot(work.Path());
    EXPECT_TRUE(after == before) << Difference(before, after);
}

}  // namespace
}  // namespace tb::testing
