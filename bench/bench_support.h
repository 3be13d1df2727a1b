// What the benchmarks share: their arguments, timing, and running a program
// to its end.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "oldwriter/large_data_set.h"
#include "oldwriter/old_data_set_writer.h"
#include "support/child_process.h"

namespace tb::bench {

// The arguments of a benchmark of a program against the conversion:
// PROGRAM HEADLESS-PROGRAM WORK-DIR [ACCOUNTS ENTRIES], paths made absolute.
struct ProgramBenchArguments {
    std::string Program;
    std::string Headless;
    std::filesystem::path Work;
    int Accounts = 255;
    int Entries = 4000;
};

// Reads them; prints the usage of bench, whose program is programRole
// ("EXPORT-PROGRAM"), and returns false when they do not fit.
inline bool ReadProgramBenchArguments(int argc, char** argv, const char* bench,
                                      const char* programRole, ProgramBenchArguments& args) {
    if (argc != 4 && argc != 6) {
        std::fprintf(stderr, "usage: %s %s HEADLESS-PROGRAM WORK-DIR [ACCOUNTS ENTRIES]\n", bench,
                     programRole);
        return false;
    }
    args.Program = std::filesystem::absolute(argv[1]).string();
    args.Headless = std::filesystem::absolute(argv[2]).string();
    args.Work = std::filesystem::absolute(argv[3]);
    if (argc == 6) {
        args.Accounts = std::atoi(argv[4]);
        args.Entries = std::atoi(argv[5]);
    }
    return true;
}

// A fresh work directory for such a bench: the program directory TB with a
// stand-in TB.EXE, and the benchmark's earlier-version data set in dataDir
// (its fiscal year in dataDir/1989). False, with the reason printed, when
// the data set cannot be written.
inline bool WriteBenchDataSet(const ProgramBenchArguments& args,
                              const std::filesystem::path& dataDir, const char* bench) {
    std::filesystem::remove_all(args.Work);
    std::filesystem::create_directories(args.Work / "TB");
    std::ofstream(args.Work / "TB/TB.EXE") << "stand-in";
    std::string error;
    if (!oldwriter::WriteOldDataSet(oldwriter::LargeDataSet(args.Accounts, args.Entries),
                                    dataDir.string(), (dataDir / "1989").string(), error)) {
        std::fprintf(stderr, "%s: %s\n", bench, error.c_str());
        return false;
    }
    return true;
}

inline double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Runs a program and waits; returns its exit status and peak memory in KiB.
// Its standard output goes to outputFile, its standard error to errorFile,
// when they are given.
inline int RunProgram(const std::vector<std::string>& args, long& peakKiB,
                      const std::string& outputFile = "", const std::string& errorFile = "") {
    auto openFor = [](const std::string& file) {
        return file.empty() ? -1 : open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    };
    const int out = openFor(outputFile);
    const int err = openFor(errorFile);
    if ((!outputFile.empty() && out < 0) || (!errorFile.empty() && err < 0)) return 126;
    const pid_t child = testing::StartChild(args, {"", out, err, {}});
    if (out >= 0) close(out);
    if (err >= 0) close(err);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    peakKiB = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace tb::bench
