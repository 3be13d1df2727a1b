// tbinspect --check leaves no scratch copy behind: a SIGINT, SIGTERM or
// SIGHUP during the check removes it, and the next check removes copies
// that no process holds any more (and only those).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "oldwriter/large_data_set.h"
#include "oldwriter/old_data_set_writer.h"
#include "support/temp_directory.h"
#include "tests/e2e/headless_runner.h"

namespace tb::testing {
namespace {

namespace fs = std::filesystem;

// Holds one data set and a temporary directory of its own for the checks' scratch copies, so
// whatever appears in tmp beyond a test's own entries came from a check.
class CheckScratchE2eTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        // The signal test must catch the check at work, and a data set of this size gives it more
        // time for that.
        ASSERT_TRUE(oldwriter::WriteOldDataSet(oldwriter::LargeDataSet(40, 800), data / "DATA",
                                               data / "DATA/1989", error))
            << error;
        fs::create_directories(data / "TB");
        std::ofstream(data / "TB/TB.EXE") << "stand-in";
    }

    // Starts tbinspect --check with TMPDIR pointing at tmp.
    pid_t StartCheck() const {
        pid_t child = fork();
        if (child == 0) {
            // Set in the child, so the test's own environment stays as it was.
            setenv("TMPDIR", tmp.Path().c_str(), 1);
            freopen("/dev/null", "w", stdout);
            freopen("/dev/null", "w", stderr);
            const std::string dir = data / "DATA";
            const std::string program = data / "TB";
            // _exit ends the child without running the test program's exit handlers or flushing
            // its copied buffers.
            if (chdir(dir.c_str()) != 0) _exit(127);
            execl(TB_INSPECT, TB_INSPECT, "--check", "--program-dir", program.c_str(), dir.c_str(),
                  "1989", static_cast<char*>(nullptr));
            // Reached only when execl fails, as it does not return otherwise.
            _exit(127);
        }
        return child;
    }

    std::vector<std::string> Scratch() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(tmp.Path()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    TempDirectory data{"tb-check-data"};
    TempDirectory tmp{"tb-check-tmp"};
};

TEST_F(CheckScratchE2eTest, ASignalDuringTheCheckRemovesItsScratchCopy) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        pid_t check = StartCheck();
        // Signalled once the scratch copy holds the data set.
        bool started = false;
        // Gives up after 20000 waits of 200 microseconds, at least 4 seconds.
        for (int tries = 0; tries < 20000 && !started; ++tries) {
            for (const std::string& name : Scratch()) {
                // The year directory inside the copy shows that copying has got that far; the
                // scratch directory alone would be too early.
                started |= fs::exists(tmp / (name + "/DATA/1989"));
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_TRUE(started);
        kill(check, signal);
        int status = 0;
        waitpid(check, &status, 0);
        // The check must die of the signal itself. Cleaning up and then leaving with an ordinary
        // exit code would fail here.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        // The run it started may still be ending.
        for (int tries = 0; tries < 100 && !Scratch().empty(); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The message is built only on failure, so front() is not called on an empty list.
        EXPECT_TRUE(Scratch().empty()) << Scratch().front();
    }
}

TEST_F(CheckScratchE2eTest, TheNextCheckRemovesScratchCopiesNoProcessHolds) {
    const fs::path stale = tmp / "tbinspect-stale1";
    fs::create_directories(stale / "DATA");
    std::ofstream(stale / "DATA/CODES.FIL") << "left by a killed check";
    // The lock file exists but no process has locked it, which is what marks this copy as left
    // over.
    std::ofstream(stale / ".tbinspect-lock");
    const fs::path held = tmp / "tbinspect-held01";
    fs::create_directories(held);
    const int fd = open((held / ".tbinspect-lock").c_str(), O_RDWR | O_CREAT, 0600);
    // The lock belongs to this open file, so it lasts until fd is closed; the check, opening the
    // file anew, finds it taken.
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    // Shares the prefix of the scratch copies but is a plain file, so the name alone must not get
    // it removed.
    const fs::path other = tmp / "tbinspect-notes.txt";
    std::ofstream(other) << "not a directory of ours";

    pid_t check = StartCheck();
    int status = 0;
    // Waits for the check to end, so the clearing is over before the directories are looked at.
    waitpid(check, &status, 0);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(held)) << "a check under way holds it";
    EXPECT_TRUE(fs::exists(other));
    // Closed after the expectations, because closing it earlier would release the lock and make
    // the held copy look abandoned.
    close(fd);
}

}  // namespace
}  // namespace tb::testing
