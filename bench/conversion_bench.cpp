// The conversion of a large data set against copying its files.
//
// Writes, with the project's writer, 255 accounts of 4,000 register entries
// each, 2,000 categories with summaries, 5,000 bills, 5,000 phone entries
// and 5,000 reminders; times `cp -r` of the fiscal-year and data
// directories, then a full headless run on the data set, and prints both
// times, their ratio and the run's peak memory.
//
// Usage: conversion-bench HEADLESS-PROGRAM WORK-DIR [ACCOUNTS ENTRIES]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/large_data_set.h"
#include "oldwriter/old_data_set_writer.h"

using namespace tb::bench;
namespace fs = std::filesystem;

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

    fs::remove_all(work);
    fs::create_directories(work / "TB");
    fs::create_directories(work / "DATA/1989");
    std::ofstream(work / "TB/TB.EXE") << "stand-in";
    auto start = std::chrono::steady_clock::now();
    std::string error;
    if (!WriteOldDataSet(LargeDataSet(accounts, entries), (work / "DATA").string(),
                         (work / "DATA/1989").string(), error)) {
        std::fprintf(stderr, "conversion-bench: %s\n", error.c_str());
        return 1;
    }
    std::printf("data set written in %.2f s (%d accounts x %d entries)\n", Seconds(start), accounts,
                entries);

    long copyPeak = 0;
    start = std::chrono::steady_clock::now();
    int copied =
        RunProgram({"/bin/cp", "-r", (work / "DATA").string(), (work / "COPY").string()}, copyPeak);
    const double copySeconds = Seconds(start);
    fs::remove_all(work / "COPY");
    if (copied != 0) return 1;

    long runPeak = 0;
    start = std::chrono::steady_clock::now();
    int ran = RunProgram({headless, "--drive", "C=" + work.string(), "--cwd", "C:\\DATA", "--env",
                          "TB=C:\\TB", "--date", "1989-12-21", "--time", "15:07", "--keys",
                          "{Enter}{Enter}yy", "--screen", (work / "screen.txt").string()},
                         runPeak);
    const double runSeconds = Seconds(start);
    std::printf("copy (cp -r)      %8.2f s\n", copySeconds);
    std::printf("conversion run    %8.2f s  (exit %d)\n", runSeconds, ran);
    std::printf("ratio             %8.2f\n", runSeconds / copySeconds);
    std::printf("peak memory       %8.1f MB\n", static_cast<double>(runPeak) / 1024.0);
    return ran == 0 ? 0 : 1;
}
