/*
 * Runs the headless program on a scratch tree, feeds it scripted keys and reads back the screen it
 * leaves in a file. RunHeadless blocks until the child has ended and reports a failure through
 * Error, with Screen left empty. Around the start and the end of the child it tells the scratch
 * guard which process is using the tree.
 */
#include "precheck/headless_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "precheck/scratch_guard.h"

extern char** environ;

namespace tb::precheck {

namespace {

// Clears the offered year, types the fiscal year; the questions of the
// phone and reminder conversions are answered yes.
std::string RunKeys(const std::string& fiscalYear) {
    std::string keys = "{Enter}";
    // Eight backspaces clear an offered entry of up to eight characters before the year is typed.
    for (int i = 0; i < 8; ++i) keys += "{BS}";
    return keys + fiscalYear + "{Enter}yy";
}

}  // namespace

std::string HeadlessProgramPath() {
    std::error_code code;
    // If the link cannot be read, the path is empty and the result is the bare program name.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", code);
    return (self.parent_path() / "tbupgrade-headless").string();
}

HeadlessEnd RunHeadless(const std::string& program, const ScratchTree& tree,
                        const std::string& fiscalYear, bool upMode) {
    HeadlessEnd end;
    const std::string screenFile = tree.OutputDirectory + "/screen.txt";
    std::vector<std::string> args = {program,
                                     "--drive",
                                     "C=" + tree.Root,
                                     "--cwd",
                                     std::string(ScratchDataDirectory),
                                     "--env",
                                     "TB=" + std::string(ScratchProgramDirectory),
                                     "--keys",
                                     RunKeys(fiscalYear),
                                     "--screen",
                                     screenFile};
    if (upMode) args.insert(args.end(), {"--", "UP"});
    // argv points into the strings of args, so args must be complete by now and outlive the spawn;
    // the null pointer ends the list.
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string errors = tree.OutputDirectory + "/stderr.txt";
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // The signals that remove the tree wait until the guard knows the run;
    // the run itself starts with none held back.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    sigset_t before;
    // Held back from before the spawn until the guard has the child's id; otherwise a signal in
    // between could remove the tree under a run the guard does not know.
    sigprocmask(SIG_BLOCK, &ScratchSignals(), &before);
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
    if (spawned == 0) GuardScratchRun(child);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        end.Error = "cannot run " + program;
        return end;
    }
    int status = 0;
    // A signal handler can interrupt the wait, which is then simply taken up again.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Once the child has been waited for, its id may be given to another process, so the guard
    // must forget it.
    GuardScratchRun(0);
    // A child ended by a signal has no exit code, and ExitStatus keeps its initial value.
    if (WIFEXITED(status)) end.ExitStatus = WEXITSTATUS(status);
    std::ifstream screen(screenFile);
    for (std::string line; std::getline(screen, line);) end.Screen.push_back(line);
    if (end.Screen.empty()) {
        std::ifstream why(errors);
        // The first line of the child's error output serves as the reason; a silent child gets a
        // general one, so Error is not left empty.
        std::getline(why, end.Error);
        if (end.Error.empty()) end.Error = program + " left no screen";
    }
    return end;
}

}  // namespace tb::precheck
