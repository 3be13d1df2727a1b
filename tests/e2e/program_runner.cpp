/*
 * Starts a program with its standard output and standard error on two pipes, collects both until
 * they close or the time is up, then reaps the child. Reading both through one poll loop keeps a
 * child from blocking on a full pipe while the other is being read. The exit code is filled in
 * only for a normal exit within the time; otherwise it stays -1 and Stderr tells of a time-out or
 * a failed start.
 */
#include "tests/e2e/program_runner.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "support/child_process.h"

namespace tb::testing {

namespace {

// Reads the child's stdout and stderr until both close or the time is up;
// false on time-out.
bool Drain(int outFd, int errFd, int timeoutSeconds, std::string& out, std::string& err) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    int open = 2;
    while (open > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The time left is worked out anew on each turn, so steady output does not extend the
        // limit.
        if (left.count() <= 0) return false;
        if (poll(fds, 2, static_cast<int>(left.count())) < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(got));
            } else {
                // poll ignores an entry with a negative descriptor. End of file and a read error
                // both end the stream here.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    return true;
}

}  // namespace

ProgramResult RunProgram(std::vector<std::string> command, const std::string& workDir,
                         int timeoutSeconds) {
    ProgramResult result;
    int outPipe[2];
    int errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) {
        result.Stderr = "runner: no pipe";
        return result;
    }
    const pid_t child = StartChild(
        command,
        {workDir, outPipe[1], errPipe[1], {outPipe[0], outPipe[1], errPipe[0], errPipe[1]}});
    // The parent's write ends must be closed, or the pipes would never report end of file and
    // Drain would run to its time-out.
    close(outPipe[1]);
    close(errPipe[1]);
    if (child < 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        result.Stderr = "runner: cannot fork";
        return result;
    }
    bool finished = Drain(outPipe[0], errPipe[0], timeoutSeconds, result.Stdout, result.Stderr);
    close(outPipe[0]);
    close(errPipe[0]);
    // The kill has to precede waitpid, which would otherwise wait for a program that is still
    // running.
    if (!finished) kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (finished && WIFEXITED(status)) result.ExitCode = WEXITSTATUS(status);
    if (!finished)
        result.Stderr += "\nrunner: killed after " + std::to_string(timeoutSeconds) + " s";

    return result;
}

}  // namespace tb::testing
