// The conversion of a large data set against copying its files.
//
// Writes, with the project's writer, 255 accounts of 4,000 register entries
// each, 2,000 categories with summaries, 5,000 bills, 5,000 phone entries
// and 5,000 reminders; times `cp -r` of the fiscal-year and data
// directories, then a full headless run on the data set, and prints both
// times, their ratio and the run's peak memory.
//
// Usage: conversion-bench HEADLESS-PROGRAM WORK-DIR [ACCOUNTS ENTRIES]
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

#include "oldwriter/old_data_set.h"
#include "oldwriter/old_data_set_writer.h"

namespace {

using namespace tb::oldwriter;
namespace fs = std::filesystem;

OldDataSet LargeDataSet(int accounts, int entries) {
    OldDataSet set;
    for (int a = 1; a <= accounts; ++a) {
        OldAccount account{.Name = "Account " + std::to_string(a),
                           .FileNumber = static_cast<uint8_t>(a),
                           .AccountType = static_cast<uint8_t>(a % 4),
                           .Balance = "1234.56"};
        account.Entries.reserve(static_cast<size_t>(entries));
        for (int e = 0; e < entries; ++e) {
            account.Entries.push_back(
                {.Date = {1989, static_cast<uint8_t>(1 + e % 12), static_cast<uint8_t>(1 + e % 28)},
                 .Description = "Entry " + std::to_string(e),
                 .CategoryCode = static_cast<uint8_t>(1 + e % 200),
                 .CategorySub = static_cast<uint8_t>(e % 10),
                 .Amount = std::to_string(e % 1000) + ".25",
                 .Balance = std::to_string(e) + ".75"});
        }
        set.Accounts.push_back(std::move(account));
    }
    // 200 main categories of 9 sub-categories each: 2,000 categories.
    for (int m = 1; m <= 200; ++m) {
        set.Categories.push_back(
            MainCategory(static_cast<uint8_t>(m), "Main " + std::to_string(m), 9));
        for (int s = 1; s <= 9; ++s) {
            set.Categories.push_back(SubCategory(static_cast<uint8_t>(m), static_cast<uint8_t>(s),
                                                 "Sub " + std::to_string(s)));
        }
    }
    for (OldCategory& category : set.Categories) {
        for (AmountField& amount : category.Summary.Amounts) amount = "12.5";
    }
    for (int b = 0; b < 5000; ++b) {
        set.Bills.push_back(
            {.Description = "Bill " + std::to_string(b), .AmountDue = "10.5", .Balance = "2"});
    }
    for (int p = 0; p < 5000; ++p) {
        set.Phones.push_back({"Name " + std::to_string(p), "Address " + std::to_string(p)});
    }
    for (int r = 0; r < 5000; ++r) {
        set.Reminders.push_back({.Text = "Reminder " + std::to_string(r)});
    }
    return set;
}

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
