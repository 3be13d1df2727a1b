// What the benchmarks share: timing, and running a program to its end.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace tb::bench {

inline double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Runs a program and waits; returns its exit status and peak memory in KiB.
// Its standard output goes to outputFile, its standard error to errorFile,
// when they are given.
inline int RunProgram(const std::vector<std::string>& args, long& peakKiB,
                      const std::string& outputFile = "", const std::string& errorFile = "") {
    pid_t child = fork();
    if (child == 0) {
        if (!outputFile.empty()) {
            const int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || dup2(out, STDOUT_FILENO) < 0) _exit(126);
        }
        if (!errorFile.empty()) {
            const int err = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err < 0 || dup2(err, STDERR_FILENO) < 0) _exit(126);
        }
        std::vector<char*> argv;
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    peakKiB = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace tb::bench
