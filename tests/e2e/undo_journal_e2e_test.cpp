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
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "oldwriter/large_data_set.h"
#include "oldwriter/old_data_set_writer.h"
#include "tests/e2e/data_set_fixture.h"
#include "tests/e2e/headless_runner.h"
#include "tests/e2e/program_runner.h"
#include "tests/e2e/whole_data_set.h"

namespace tb::testing {
namespace {

namespace fs = std::filesystem;

// Every entry below a directory by its path relative to it, exact in letter
// case: a file by its bytes, a directory by "/".
using Tree = std::map<std::string, std::string>;

Tree Snapshot(const fs::path& root) {
    Tree tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        if (entry.is_directory()) {
            tree[name] = "/";
        } else {
            std::ifstream in(entry.path(), std::ios::binary);
            tree[name] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        }
    }
    return tree;
}

// The names where two trees differ, for the failure message.
std::string Difference(const Tree& expected, const Tree& actual) {
    std::string names;
    for (const auto& [name, bytes] : expected) {
        auto found = actual.find(name);
        if (found == actual.end())
            names += " missing:" + name;
        else if (found->second != bytes)
            names += " changed:" + name;
    }
    for (const auto& [name, bytes] : actual) {
        if (!expected.contains(name)) names += " added:" + name;
    }
    return names;
}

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
    HeadlessResult Undo(std::vector<std::string> extra = {}) {
        return RunHeadless(WithUndo(extra), work.Path());
    }
    bool JournalExists() const { return fs::exists(UndoDir() + "/journal"); }
    std::string JournalText() const { return ReadFile(UndoDir() + "/journal"); }

    void WriteMixedCase(const oldwriter::OldDataSet& set) {
        Write(set);
        MixLetterCase(Data());
        MixLetterCase(Year());
    }

    // A run on top of the unfinished one does not start, and says how to
    // go on.
    bool RefusesRun() {
        HeadlessResult refused = Run("{Enter}{Enter}yy", WithUndo());
        return refused.ExitCode == 2 &&
               refused.Stderr.find("--undo-dir " + UndoDir() + " --undo") != std::string::npos &&
               refused.Stderr.find("--discard-undo") != std::string::npos;
    }

    TempDir journal{"tb-journal"};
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
    TempDir scratch{"tb-journal-count"};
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
    };
    const std::vector<Case> cases = {
        {"completed", {}, true},
        {"stopped at the first replacing step", failAt(0), false},
        {"stopped at the second", failAt(1), false},
        {"stopped a third of the way", failAt(replacing.size() / 3), false},
        {"stopped half way", failAt(replacing.size() / 2), false},
        {"stopped at the last replacing step", failAt(replacing.size() - 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        HeadlessResult run = Run("{Enter}{Enter}yy{Enter}", WithUndo(c.Extra));
        ASSERT_EQ(run.ExitCode, c.Completes ? 0 : 1) << run.Stderr;
        ASSERT_FALSE(Snapshot(work.Path()) == before);
        EXPECT_NE(JournalText().find(c.Completes ? "end completed" : "end stopped"),
                  std::string::npos);
        EXPECT_EQ(RefusesRun(), !c.Completes);

        HeadlessResult undone = Undo({"--undo"});
        EXPECT_EQ(undone.ExitCode, 0) << undone.Stderr;
        EXPECT_NE(undone.Stdout.find(" " + work.Path() + "/"), std::string::npos)
            << "no file named: " << undone.Stdout;
        const Tree after = Snapshot(work.Path());
        EXPECT_TRUE(after == before) << Difference(before, after);
        EXPECT_FALSE(JournalExists());
    }
}

// Starts the headless program on args in dir, its output discarded.
pid_t Start(const std::vector<std::string>& args, const std::string& dir) {
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        std::vector<char*> argv{const_cast<char*>(TB_HEADLESS)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return child;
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

// Runs the headless program and kills it as soon as its journal holds the
// given number of guards; true when it was still running then.
bool KillAfterGuards(const std::vector<std::string>& args, const std::string& dir,
                     const std::string& journalFile, long guards) {
    pid_t child = Start(args, dir);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        std::ifstream in(journalFile, std::ios::binary);
        std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (GuardCount(text) >= guards) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return WIFSIGNALED(status);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return false;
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

    // A whole run tells how many guards it makes; the kills are spread
    // over them, from the first change into the last families.
    freshCopy();
    ASSERT_EQ(RunHeadless(args, work.Path(), 300).ExitCode, 0);
    const long whole = GuardCount(JournalText());
    ASSERT_GT(whole, 40);
    ASSERT_EQ(Undo({"--undo"}).ExitCode, 0);

    constexpr int Points = 10;
    std::printf("killed after guard  of  ended  refused  removed  put back  restored\n");
    for (int point = 0; point < Points; ++point) {
        SCOPED_TRACE("kill point " + std::to_string(point));
        freshCopy();
        // The last tenth is left out: the run's last steps are too quick to
        // be caught between two looks at the journal; the stops of the
        // test before reach them.
        const long target = 1 + (whole - 1) * point / Points;
        const bool killed = KillAfterGuards(args, work.Path(), UndoDir() + "/journal", target);
        EXPECT_TRUE(killed) << "the run ended before its guard " << target;
        const std::string text = JournalText();
        const bool ended = text.find("\nend ") != std::string::npos;
        EXPECT_FALSE(ended);
        const bool refused = RefusesRun();
        EXPECT_TRUE(refused);
        HeadlessResult undone = Undo({"--undo"});
        EXPECT_EQ(undone.ExitCode, 0) << undone.Stderr;
        const Tree after = Snapshot(work.Path());
        EXPECT_TRUE(after == before) << Difference(before, after);
        std::printf("%18ld  %2ld  %5s  %7s  %7ld  %8ld  %8s\n", GuardCount(text), whole,
                    ended ? "yes" : "no", refused ? "yes" : "no",
                    CountLines(undone.Stdout, "removed "), CountLines(undone.Stdout, "put back "),
                    after == before ? "yes" : "NO");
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

TEST_F(UndoJournalE2eTest, DiscardingTheJournalKeepsTheFilesAndAllowsARun) {
    Write(WholeDataSet());
    ASSERT_EQ(Run("{Enter}{Enter}yy{Enter}", WithUndo({"--fail", "60"})).ExitCode, 1);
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

}  // namespace
}  // namespace tb::testing
