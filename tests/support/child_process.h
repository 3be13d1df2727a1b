// Starting a program as a child process, for the end-to-end tests and the
// benchmarks.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace tb::testing {

// What the child gets: its directory (empty: the parent's) and the files
// its standard output and error go to (-1: the parent's); descriptors to
// close in the child, such as the parent's ends of pipes.
struct ChildSetup {
    std::string WorkDir;
    int Stdout = -1;
    int Stderr = -1;
    std::vector<int> CloseInChild;
};

// Starts args[0] with args; the child's pid, or -1 when there is no child.
// A child that cannot enter its directory ends with 126, one whose program
// does not run with 127.
inline pid_t StartChild(const std::vector<std::string>& args, const ChildSetup& setup = {}) {
    // Built before the fork: only async-signal-safe calls between fork and exec.
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child != 0) return child;
    if (!setup.WorkDir.empty() && chdir(setup.WorkDir.c_str()) != 0) _exit(126);
    if (setup.Stdout >= 0) dup2(setup.Stdout, STDOUT_FILENO);
    if (setup.Stderr >= 0) dup2(setup.Stderr, STDERR_FILENO);
    for (const int fd : setup.CloseInChild) close(fd);
    execv(argv[0], argv.data());
    _exit(127);
}

// A descriptor open on /dev/null for writing, closed when the object goes.
class NullOutput {
  public:
    NullOutput() : fd_(open("/dev/null", O_WRONLY)) {}
    ~NullOutput() {
        if (fd_ >= 0) close(fd_);
    }
    NullOutput(const NullOutput&) = delete;
    NullOutput& operator=(const NullOutput&) = delete;
    int Fd() const { return fd_; }

  private:
    int fd_;
};

}  // namespace tb::testing
