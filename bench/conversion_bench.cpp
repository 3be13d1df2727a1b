// The conversion of a large data set against copying its files.
//
// Writes, with the project's writer, 255 accounts of 4,000 register entries
// each, 2,000 categories with summaries, 5,000 bills, 5,000 phone entries
// and 5,000 reminders; times `cp -r` of the fiscal-year and data
// directories, then full headless runs on fresh copies of the data set,
// with and without the undo journal, and prints the times, the ratio of
// the run to the copy, what the journal adds, and the runs' peak memory.
//
// Usage: conversion-bench HEADLESS-PROGRAM WORK-DIR [ACCOUNTS ENTRIES]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "oldwriter/large_data_set.h"
#include "oldwriter/old_data_set.h"
#include "oldwriter/old_data_set_writer.h"

namespace {

using namespace tb::oldwriter;
namespace fs = std::filesystem;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Runs a program and waits; returns its exit status and peak memory in KiB.
int RunProgram(const std::vector<std::string>& args, long& peakKiB) {
    pid_t child = fork();
    if (child == 0) {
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

// One timed conversion of a fresh copy of the pristine data set in
// work/PRISTINE, with the undo journal in undoDir unless that is empty. The
// journal a run finds there is replaced within the run, as it would be.
struct TimedRun {
    int Exit = -1;
    double Seconds = 0;
    long PeakKiB = 0;
};

TimedRun ConvertFreshCopy(const std::string& headless, const fs::path& work,
                          const std::string& undoDir) {
    const fs::path run = work / "RUN";
    fs::remove_all(run);
    fs::copy(work / "PRISTINE", run, fs::copy_options::recursive);
    std::vector<std::string> args = {
        headless,          "--drive", "C=" + run.string(), "--cwd",  "C:\\DATA", "--env",
        "TB=C:\\TB",       "--date",  "1989-12-21",        "--time", "15:07",    "--keys",
        "{Enter}{Enter}yy"};
    if (!undoDir.empty()) args.insert(args.end(), {"--undo-dir", undoDir});
    // What the copy wrote reaches the disk before the clock starts.
    sync();
    TimedRun timed;
    auto start = std::chrono::steady_clock::now();
    timed.Exit = RunProgram(args, timed.PeakKiB);
    timed.Seconds = Seconds(start);
    return timed;
}

// The fastest of the runs: what the machine's other work added least to.
double Fastest(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr,
                     "usage: conversion-bench HEADLESS-PROGRAM WORK-DIR [ACCOUNTS ENTRIES]\n");
        return 2;
    }
    const std::string headless = fs::absolute(argv[1]).string();
    const fs::path work = fs::absolute(argv[2]);
    const int accounts = argc == 5 ? std::atoi(argv[3]) : 255;
    const int entries = argc == 5 ? std::atoi(argv[4]) : 4000;

    const fs::path pristine = work / "PRISTINE";
    fs::remove_all(work);
    fs::create_directories(pristine / "TB");
    fs::create_directories(pristine / "DATA/1989");
    std::ofstream(pristine / "TB/TB.EXE") << "stand-in";
    auto start = std::chrono::steady_clock::now();
    std::string error;
    if (!WriteOldDataSet(LargeDataSet(accounts, entries), (pristine / "DATA").string(),
                         (pristine / "DATA/1989").string(), error)) {
        std::fprintf(stderr, "conversion-bench: %s\n", error.c_str());
        return 1;
    }
    std::printf("data set written in %.2f s (%d accounts x %d entries)\n", Seconds(start), accounts,
                entries);

    long copyPeak = 0;
    start = std::chrono::steady_clock::now();
    int copied = RunProgram(
        {"/bin/cp", "-r", (pristine / "DATA").string(), (work / "COPY").string()}, copyPeak);
    const double copySeconds = Seconds(start);
    fs::remove_all(work / "COPY");
    if (copied != 0) return 1;

    // Runs with and without the journal take turns, so that both meet the
    // machine in the same moods; the fastest of each are compared.
    constexpr int Rounds = 7;
    std::vector<double> plain;
    std::vector<double> journalled;
    long plainPeak = 0;
    long journalPeak = 0;
    int failed = 0;
    for (int round = 0; round < Rounds; ++round) {
        TimedRun without = ConvertFreshCopy(headless, work, {});
        TimedRun with = ConvertFreshCopy(headless, work, (work / "UNDO").string());
        failed += (without.Exit != 0) + (with.Exit != 0);
        plain.push_back(without.Seconds);
        journalled.push_back(with.Seconds);
        plainPeak = std::max(plainPeak, without.PeakKiB);
        journalPeak = std::max(journalPeak, with.PeakKiB);
    }
    const double runSeconds = Fastest(plain);
    const double journalSeconds = Fastest(journalled);
    std::printf("copy (cp -r)                %8.2f s\n", copySeconds);
    std::printf("conversion run              %8.2f s  (fastest of %d)\n", runSeconds, Rounds);
    std::printf("ratio                       %8.2f\n", runSeconds / copySeconds);
    std::printf("conversion with the journal %8.2f s  (fastest of %d, %+.1f %%)\n", journalSeconds,
                Rounds, (journalSeconds / runSeconds - 1) * 100);
    std::printf("peak memory                 %8.1f MB without the journal, %.1f MB with it\n",
                static_cast<double>(plainPeak) / 1024.0, static_cast<double>(journalPeak) / 1024.0);
    if (failed != 0) std::printf("%d runs did not end with exit status 0\n", failed);
    return failed == 0 ? 0 : 1;
}
