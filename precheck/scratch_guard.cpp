/*
 * Ties a scratch tree to a lock file and to signal handlers that delete it. GuardScratchTree
 * prepares the shared state, GuardScratchRun tells the handler which child to end, and
 * ReleaseScratchTree undoes the guard. RemoveStaleScratchTrees uses the same lock to tell
 * abandoned trees from those in use.
 */
#include "precheck/scratch_guard.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace tb::precheck {

namespace {

namespace fs = std::filesystem;

constexpr const char* LockName = "/.tbinspect-lock";
// Shared by SetHandlers and ScratchSignals, so the signals handled and those held back stay the
// same.
constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP};

// What the handler needs, set up before it is installed: it may call only
// what is safe in a signal handler.
char GuardedRoot[4096];
int LockFd = -1;
volatile sig_atomic_t RunPid = 0;

void RemoveAndEnd(int signal) {
    if (RunPid > 0) {
        kill(RunPid, SIGKILL);
        // Waits until the run is gone, as it could still be writing when rm starts.
        waitpid(RunPid, nullptr, 0);
    }
    const pid_t child = fork();
    if (child == 0) {
        execl("/bin/rm", "rm", "-rf", "--", GuardedRoot, static_cast<char*>(nullptr));
        // Reached only if rm could not be started; _exit skips the exit handlers copied from the
        // parent.
        _exit(127);
    }
    if (child > 0) waitpid(child, nullptr, 0);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
    // The signal is blocked while its handler runs, so it takes its default effect once the
    // handler returns.
    raise(signal);
}

void SetHandlers(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (int signal : Signals) sigaction(signal, &action, nullptr);
}

}  // namespace

bool GuardScratchTree(const std::string& root) {
    // The terminating null must fit too, so the longest root is 4095 characters.
    if (root.size() >= sizeof GuardedRoot) return false;
    // Not closed on exec: the run inside the tree holds it too.
    LockFd = open((root + LockName).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
    if (LockFd < 0 || flock(LockFd, LOCK_EX | LOCK_NB) != 0) return false;
    std::memcpy(GuardedRoot, root.c_str(), root.size() + 1);
    SetHandlers(RemoveAndEnd);
    return true;
}

void ReleaseScratchTree() {
    // Comes before the lock is let go, so that a later signal no longer starts a removal.
    SetHandlers(SIG_DFL);
    if (LockFd >= 0) close(LockFd);
    LockFd = -1;
}

void GuardScratchRun(pid_t run) {
    RunPid = run;
}

const sigset_t& ScratchSignals() {
    static const sigset_t set = [] {
        sigset_t signals;
        sigemptyset(&signals);
        for (int signal : Signals) sigaddset(&signals, signal);
        return signals;
    }();
    return set;
}

void RemoveStaleScratchTrees(const std::string& directory) {
    std::error_code code;
    for (const auto& entry : fs::directory_iterator(directory, code)) {
        const std::string name = entry.path().filename().string();
        struct stat info;
        // "tbinspect-" is 10 characters and the suffix 6, hence 16. lstat does not follow a
        // symbolic link, so a link to a directory is passed over.
        if (!name.starts_with("tbinspect-") || name.size() != 16 ||
            lstat(entry.path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != geteuid())
            continue;
        const int fd =
            open((entry.path().string() + LockName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        // A tree without its lock is one cut off while it was being made.
        const bool free = fd < 0 || flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (free) fs::remove_all(entry.path(), code);
        // Closed only after the removal, so the lock is held while the tree is deleted.
        if (fd >= 0) close(fd);
    }
}

}  // namespace tb::precheck
