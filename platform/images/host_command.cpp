/*
 * Runs a child process through posix_spawn, gathers its standard output and error over two pipes,
 * and reaps it. The pipes are drained before waitpid, because a child blocked on a full pipe would
 * never exit.
 */
#include "platform/images/host_command.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace tb::platform {

namespace {

// PATH with the system directories added, where fsck.fat lives for root.
std::string SearchPath() {
    const char* path = std::getenv("PATH");
    std::string text = path != nullptr && *path != 0 ? path : "/usr/bin:/bin";
    return text + ":/usr/sbin:/sbin";
}

std::string FindProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const std::string path = SearchPath();
    // Walks the colon-separated entries and skips empty ones. With "/usr/bin:/bin" in front, the
    // first pass has start 0 and end 8 and tries "/usr/bin/" plus the name; the next starts at 9.
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        std::string candidate = path.substr(start, end - start) + "/" + name;
        if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return name;
}

// Reads both pipes to their ends.
void Collect(int outFd, int errFd, HostCommandResult& result) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* texts[2] = {&result.Output, &result.Errors};
    int open = 2;
    char buffer[65536];
    while (open > 0) {
        // Both pipes are waited on together: reading one to its end first could hang once the
        // child fills the other.
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                texts[i]->append(buffer, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                // poll ignores a negative descriptor, so an ended pipe no longer wakes the loop.
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

}  // namespace

HostCommandResult RunHostCommand(const std::vector<std::string>& argv) {
    HostCommandResult result;
    int outPipe[2];
    int errPipe[2];
    // Close-on-exec keeps the original pipe ends out of the child; the dup2 copies on 1 and 2 do
    // not carry the flag.
    if (pipe2(outPipe, O_CLOEXEC) != 0) return result;
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // posix_spawn does no PATH search, so the name is resolved here, while the child's argv[0]
    // stays as given.
    const std::string program = FindProgram(argv.front());
    pid_t child = -1;
    int failed = posix_spawn(&child, program.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Must precede Collect: while this process holds a write end, read never reports the end.
    close(outPipe[1]);
    close(errPipe[1]);
    if (failed == 0) Collect(outPipe[0], errPipe[0], result);
    close(outPipe[0]);
    close(errPipe[0]);
    if (failed != 0) {
        result.Errors = argv.front() + " cannot be started";
        return result;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) result.ExitCode = WEXITSTATUS(status);
    return result;
}

}  // namespace tb::platform
