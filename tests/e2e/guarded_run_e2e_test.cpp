// The stops that keep a run from harming a data set, end to end: optional
// files that are there but cannot be opened, a second run on the same
// directories, what is no regular file, names that differ only in letter
// case, paths a DOS field would cut; and the data directory as TB.CFG keeps
// it. Where a stop comes before the first change, every file is as before.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/data_set_fixture.h"
#include "tests/e2e/failed_run_checks.h"
#include "tests/e2e/whole_data_set.h"

namespace tb::testing {
namespace {

namespace fs = std::filesystem;

const std::string Completed = "Congratulations!   Upgrade completed.";

class GuardedRunE2eTest : public DataSetFixture {
  protected:
    void SetUp() override {
        DataSetFixture::SetUp();
        Write(WholeDataSet());
        // A TB.CFG of the user's, so that no run makes one at its start.
        ASSERT_EQ(Run("{Esc}").ExitCode, 0);
    }

    std::string Host(const std::string& relative) const { return work / relative; }

    // A copy of a file under the same name in other letters.
    void MakeTwin(const std::string& relative, const std::string& twinName) const {
        fs::copy_file(Host(relative), fs::path(Host(relative)).parent_path() / twinName);
    }

    // The file replaced by a FIFO or a socket.
    void ReplaceWithFifo(const std::string& relative) const {
        fs::remove(Host(relative));
        ASSERT_EQ(mkfifo(Host(relative).c_str(), 0666), 0);
    }
    void ReplaceWithSocket(const std::string& relative) {
        fs::remove(Host(relative));
        socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(Host(relative).size(), sizeof(address.sun_path));
        std::strcpy(address.sun_path, Host(relative).c_str());
        ASSERT_EQ(bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    }
    void TearDown() override {
        if (socketFd >= 0) close(socketFd);
    }

    int socketFd = -1;
};

TEST_F(GuardedRunE2eTest, AnOptionalFileThatIsThereButCannotBeOpenedStopsTheRun) {
    struct Case {
        std::string name;
        std::string file;                  // in the data directory
        bool fifo;                         // a FIFO, else a directory
        std::vector<std::string> changed;  // files converted before the stop
    };
    const std::vector<Case> cases = {
        {"TB.PH1 a directory", "TB.PH1", false, {}},
        {"TB.PH2 a directory", "TB.PH2", false, {}},
        {"TB.PH1 a FIFO", "TB.PH1", true, {}},
        {"TB.RMD a directory", "TB.RMD", false, {"DATA/TB.PH1", "DATA/TB.PH2"}},
    };
    for (const Case& c : cases) {
        fs::remove_all(Host("DATA"));
        fs::create_directories(Year());
        Write(WholeDataSet());
        fs::remove(Host("DATA/" + c.file));
        if (c.fifo) {
            ReplaceWithFifo("DATA/" + c.file);
        } else {
            fs::create_directory(Host("DATA/" + c.file));
        }
        FileTree before = ReadTree(work.Path());
        // Only the phone directory and the reminders: the stop is the first
        // thing that happens to the data set, or follows the phone pass.
        HeadlessResult result = Run("{Enter}{Enter}yy", {"--", "UP"});
        EXPECT_EQ(result.ExitCode, 1) << c.name << result.Stderr;
        ASSERT_EQ(result.Screen.size(), 25u) << c.name;
        EXPECT_EQ(result.Screen[23], Padded("Error on File: C:\\DATA\\" + c.file)) << c.name;
        EXPECT_EQ(result.Screen[24], Padded("File Access denied.")) << c.name;
        FileTree now = ReadTree(work.Path());
        for (const std::string& changed : c.changed) {
            EXPECT_NE(now[changed], before[changed]) << c.name;
            now.erase(changed);
            before.erase(changed);
        }
        EXPECT_TRUE(now == before) << c.name << ": files changed";
    }
}

TEST_F(GuardedRunE2eTest, ARunStopsUnchangedWhileAnotherRunHoldsItsDirectory) {
    for (const std::string directory : {"DATA", "DATA/1989"}) {
        const FileTree before = ReadTree(work.Path());
        const int held = open(Host(directory).c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(held, 0);
        ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
        HeadlessResult result = Run();
        close(held);
        EXPECT_EQ(result.ExitCode, 1) << directory << result.Stderr;
        ASSERT_EQ(result.Screen.size(), 25u);
        EXPECT_EQ(result.Screen[23],
                  Padded("Another run is using this directory; nothing was changed:"));
        std::string dosPath = "C:\\" + directory;
        std::replace(dosPath.begin(), dosPath.end(), '/', '\\');
        EXPECT_EQ(result.Screen[24], Padded(dosPath));
        EXPECT_TRUE(ReadTree(work.Path()) == before) << directory << ": files changed";
    }
}

// Started at the same moment, one run converts and the other stops without
// a change: at the lock, or, where it came too late to meet the first, as
// a data set converted already.
TEST_F(GuardedRunE2eTest, OfTwoRunsStartedTogetherOneConvertsAndTheOtherChangesNothing) {
    const FileTree start = ReadTree(work.Path());
    ASSERT_EQ(Run().ExitCode, 0);
    const FileTree converted = ReadTree(work.Path());
    int lockStops = 0;
    for (int trial = 0; trial < 6; ++trial) {
        fs::remove_all(Host("DATA"));
        for (const auto& [path, bytes] : start) {
            fs::create_directories(fs::path(Host(path)).parent_path());
            std::ofstream(Host(path), std::ios::binary) << bytes;
        }
        HeadlessResult results[2];
        std::thread first([&] { results[0] = Run(); });
        std::thread second([&] { results[1] = Run(); });
        first.join();
        second.join();
        int completed = 0;
        for (const HeadlessResult& result : results) {
            ASSERT_EQ(result.Screen.size(), 25u) << result.Stderr;
            if (result.Screen[23] == Padded(Completed)) {
                ++completed;
                EXPECT_EQ(result.ExitCode, 0);
            } else if (result.ExitCode == 1) {
                ++lockStops;
                EXPECT_EQ(result.Screen[23],
                          Padded("Another run is using this directory; nothing was changed:"));
            } else {
                EXPECT_EQ(result.Screen[23],
                          Padded("Convertion of Tallybook' files has been done already"));
                EXPECT_EQ(result.ExitCode, 0);
            }
        }
        EXPECT_EQ(completed, 1) << "trial " << trial;
        EXPECT_TRUE(ReadTree(work.Path()) == converted) << "trial " << trial;
    }
    std::cout << "two runs together: " << lockStops << " of 6 stopped at the lock\n";
}

TEST_F(GuardedRunE2eTest, WhatIsNoRegularFileIsRefusedAtOnce) {
    struct Case {
        std::string name;
        std::function<void()> make;
    };
    const std::vector<Case> cases = {
        {"FIFO", [this] { ReplaceWithFifo("DATA/1989/CONTROL.FIL"); }},
        {"socket", [this] { ReplaceWithSocket("DATA/1989/CONTROL.FIL"); }},
    };
    for (const Case& c : cases) {
        c.make();
        const FileTree before = ReadTree(work.Path());
        HeadlessResult result =
            RunHeadless({"--drive", "C=" + work.Path(), "--cwd", "C:\\DATA", "--env", "TB=C:\\TB",
                         "--date", "1989-12-21", "--keys", "{Enter}{Enter}yy"},
                        work.Path(), 20);
        EXPECT_EQ(result.ExitCode, 1) << c.name << result.Stderr;
        ASSERT_EQ(result.Screen.size(), 25u) << c.name;
        EXPECT_EQ(result.Screen[23], Padded("Error on File: Control.Fil")) << c.name;
        EXPECT_EQ(result.Screen[24], Padded("File Access denied.")) << c.name;
        EXPECT_TRUE(ReadTree(work.Path()) == before) << c.name;
        if (socketFd >= 0) close(socketFd);
        socketFd = -1;
        fs::remove(Host("DATA/1989/CONTROL.FIL"));
    }
}

TEST_F(GuardedRunE2eTest, NamesThatDifferOnlyInLetterCaseStopTheRunUnchanged) {
    struct Case {
        std::string file;
        std::string twin;
        std::vector<std::string> parameters;
        std::string pairShown;  // empty: the run completes
    };
    const std::vector<Case> cases = {
        {"DATA/1989/ACCOUNT.005",
         "account.005",
         {},
         "ACCOUNT.005 and account.005 in C:\\DATA\\1989"},
        {"DATA/1989/BILLS.FIL", "Bills.Fil", {}, "BILLS.FIL and Bills.Fil in C:\\DATA\\1989"},
        {"DATA/1989/SUMMARY.FIL",
         "summary.fil",
         {},
         "SUMMARY.FIL and summary.fil in C:\\DATA\\1989"},
        {"DATA/TB.RMD", "tb.rmd", {}, "TB.RMD and tb.rmd in C:\\DATA"},
        {"DATA/TB.RMD", "tb.rmd", {"--", "UP"}, "TB.RMD and tb.rmd in C:\\DATA"},
        // A file the run does not touch, and with UP a fiscal year it does not
        // change: no stop.
        {"DATA/1989/CODES.FIL", "NOTES.TXT", {}, ""},
        {"DATA/1989/ACCOUNT.005", "account.005", {"--", "UP"}, ""},
    };
    for (const Case& c : cases) {
        fs::remove_all(Host("DATA"));
        fs::create_directories(Year());
        Write(WholeDataSet());
        MakeTwin(c.file, c.twin);
        if (c.twin == "NOTES.TXT") MakeTwin(c.file, "notes.txt");
        const FileTree before = ReadTree(work.Path());
        HeadlessResult result = Run("{Enter}{Enter}yy", c.parameters);
        ASSERT_EQ(result.Screen.size(), 25u) << c.twin << result.Stderr;
        if (c.pairShown.empty()) {
            EXPECT_EQ(result.ExitCode, 0) << c.twin;
            EXPECT_EQ(result.Screen[23], Padded(Completed)) << c.twin;
            continue;
        }
        EXPECT_EQ(result.ExitCode, 1) << c.twin;
        EXPECT_EQ(result.Screen[23],
                  Padded("Names that differ only in letter case; nothing was changed:"))
            << c.twin;
        EXPECT_EQ(result.Screen[24], Padded(c.pairShown)) << c.twin;
        EXPECT_TRUE(ReadTree(work.Path()) == before) << c.twin << ": files changed";
    }
}

// The program directory of a TB.CFG path of exactly 67 characters works;
// one more, and the path would be cut to another file's name ("TB.CF").
TEST_F(GuardedRunE2eTest, PathsTheirFieldsWouldCutStopTheRunUnchanged) {
    struct Case {
        std::string name;
        size_t programNameLength;  // C:\NAME\ holds TB.EXE
        std::string dataKeys;      // typed at the data directory prompt, from C:\DATA
        std::string shownPath;
    };
    const std::string name57(57, 'P');
    const std::string name58(58, 'P');
    const std::string name70(70, 'P');
    const std::string data60(60, 'D');
    const std::vector<Case> cases = {
        {"TB.CFG path of 67", 57, "{Enter}", ""},
        {"TB.CFG path of 68", 58, "{Enter}", "C:\\" + name58 + "\\TB.CFG"},
        {"program directory of 74", 70, "{Enter}", "C:\\" + name70 + "\\"},
        {"data directory of 68 typed as 60", 57, "{Home}{C-End}" + data60 + "{Enter}",
         "C:\\DATA\\" + data60},
    };
    for (const Case& c : cases) {
        fs::create_directories(Host("DATA/" + data60));
        const std::string program(c.programNameLength, 'P');
        fs::create_directories(Host(program));
        std::ofstream(Host(program + "/TB.EXE")) << "stand-in";
        const FileTree before = ReadTree(work.Path());
        HeadlessResult result = RunHeadless(
            {"--drive", "C=" + work.Path(), "--cwd", "C:\\DATA", "--env", "TB=C:\\" + program,
             "--date", "1989-12-21", "--keys", c.dataKeys + "{Enter}yy"},
            work.Path());
        ASSERT_EQ(result.Screen.size(), 25u) << c.name << result.Stderr;
        if (c.shownPath.empty()) {
            EXPECT_EQ(result.ExitCode, 0) << c.name;
            EXPECT_EQ(result.Screen[23], Padded(Completed)) << c.name;
            EXPECT_TRUE(fs::exists(Host(program + "/TB.CFG"))) << c.name;
            fs::remove(Host(program + "/TB.CFG"));
            fs::remove_all(Host("DATA"));
            fs::create_directories(Year());
            Write(WholeDataSet());
            continue;
        }
        EXPECT_EQ(result.ExitCode, 1) << c.name;
        EXPECT_EQ(result.Screen[23],
                  Padded("Path longer than 67 characters, the most it may have; nothing was "
                         "changed:"))
            << c.name;
        EXPECT_EQ(result.Screen[24], PaddedLine(c.shownPath)) << c.name;
        if (c.name.rfind("data", 0) == 0) {
            // TB.CFG is made at start, before the prompt, where there was none.
            FileTree now = ReadTree(work.Path());
            now.erase(program + "/TB.CFG");
            EXPECT_TRUE(now == before) << c.name << ": files changed";
        } else {
            EXPECT_TRUE(ReadTree(work.Path()) == before) << c.name << ": files changed";
        }
    }
}

// A data directory typed longer than its full form ("C:..\DATA" from
// C:\DATA) is kept as the full path, and the field past it stays blank.
TEST_F(GuardedRunE2eTest, TheDataDirectoryIsKeptFullWithBlanksPastIt) {
    HeadlessResult result = Run("{Home}{C-End}C:..\\DATA{Enter}{Enter}yy");
    ASSERT_EQ(result.ExitCode, 0) << result.Stderr;
    ASSERT_EQ(result.Screen[23], Padded(Completed));
    const std::string config = ReadFile(Host("TB/TB.CFG"));
    ASSERT_EQ(config.size(), 322u);
    EXPECT_EQ(config.substr(1, 9),
              "\x08"
              "C:\\DATA\\");
    EXPECT_EQ(config.substr(10, 59), std::string(59, ' '));
}

}  // namespace
}  // namespace tb::testing
