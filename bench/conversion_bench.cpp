// The conversion of a large data set against copying its files.
//
// Writes, with the project's writer, 255 accounts of 4,000 register entries
// each, 2,000 categories with summaries, 5,000 bills, 5,000 phone entries
// and 5,000 reminders. Times `cp -r` of the data and fiscal-year
// directories, then a full headless run on a fresh copy of the data set,
// each the fastest of five, and prints both times, their ratio, the run's
// peak memory and its read and write system calls; then 35 rounds of a
// copy and a run taking turns, and the medians; the least file work
// any conversion in place does, timed alone; the same run with the
// undo journal, and what the journal adds, also as the median of rounds of
// a run without and one with it taking turns. Then it converts data
// sets of a quarter and a half of the size and prints the processor time
// per record of each size, to show that the cost grows in step with the
// data.
//
// Usage: conversion-bench HEADLESS-PROGRAM WORK-DIR [ACCOUNTS ENTRIES]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "oldwriter/large_data_set.h"
#include "oldwriter/old_data_set.h"
#include "oldwriter/old_data_set_writer.h"

namespace {

using namespace tb::oldwriter;
using tb::bench::Seconds;
namespace fs = std::filesystem;

constexpr int Repeats = 5;
constexpr int AlternatingRounds = 35;
constexpr int JournalRounds = 15;

// The records a run converts: register entries, categories, bills, phone
// entries and reminders.
size_t RecordCount(const OldDataSet& set) {
    size_t records =
        set.Categories.size() + set.Bills.size() + set.Phones.size() + set.Reminders.size();
    for (const OldAccount& account : set.Accounts) records += account.Entries.size();
    return records;
}

struct RunResult {
    int Status = -1;
    double Seconds = 0;
    double CpuSeconds = 0;  // user and system
    long PeakKiB = 0;
    // Read-like and write-like system calls and the bytes they moved, from
    // the kernel's count.
    long ReadCalls = 0;
    long WriteCalls = 0;
    long ReadBytes = 0;
    long WrittenBytes = 0;
};

// The kernel's count of read and write system calls of a process that has
// ended but is not yet reaped.
void ReadCallCounts(pid_t child, RunResult& result) {
    std::ifstream io("/proc/" + std::to_string(child) + "/io");
    std::string key;
    long value = 0;
    while (io >> key >> value) {
        if (key == "syscr:") result.ReadCalls = value;
        if (key == "syscw:") result.WriteCalls = value;
        if (key == "rchar:") result.ReadBytes = value;
        if (key == "wchar:") result.WrittenBytes = value;
    }
}

RunResult RunProgram(const std::vector<std::string>& args) {
    RunResult result;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = tb::testing::StartChild(args);
    siginfo_t info{};
    waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT);
    result.Seconds = Seconds(start);
    ReadCallCounts(child, result);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    result.PeakKiB = usage.ru_maxrss;
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    result.CpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A data set written once under work/PRISTINE, and the program directory.
struct BenchData {
    fs::path Work;
    size_t Records = 0;
    uintmax_t Bytes = 0;  // of the data and fiscal-year files
};

bool WriteBenchData(const fs::path& work, int accounts, int entries, BenchData& data) {
    fs::remove_all(work);
    fs::create_directories(work / "TB");
    fs::create_directories(work / "PRISTINE/1989");
    std::ofstream(work / "TB/TB.EXE") << "stand-in";
    const OldDataSet set = LargeDataSet(accounts, entries);
    std::string error;
    if (!WriteOldDataSet(set, (work / "PRISTINE").string(), (work / "PRISTINE/1989").string(),
                         error)) {
        std::fprintf(stderr, "conversion-bench: %s\n", error.c_str());
        return false;
    }
    data.Work = work;
    data.Records = RecordCount(set);
    for (const auto& entry : fs::recursive_directory_iterator(work / "PRISTINE")) {
        if (entry.is_regular_file()) data.Bytes += entry.file_size();
    }
    return true;
}

// The fastest of a few copies of the data with cp -r.
double TimeCopy(const BenchData& data) {
    double best = 1e9;
    for (int i = 0; i < Repeats; ++i) {
        fs::remove_all(data.Work / "COPY");
        RunResult copy = RunProgram(
            {"/bin/cp", "-r", (data.Work / "PRISTINE").string(), (data.Work / "COPY").string()});
        if (copy.Status == 0) best = std::min(best, copy.Seconds);
    }
    fs::remove_all(data.Work / "COPY");
    return best;
}

// The least file work that any conversion in place of the data set does:
// each file read once in 64 KiB blocks, written anew as a work file of its
// size after the conversion (taken from converted, a tree the conversion
// left), the old file deleted and the work file renamed into its place.
// The fastest of a few rounds, each on a fresh copy, with no conversion
// work at all: the floor under the run's time.
double TimeFileWorkAlone(const BenchData& data, const fs::path& converted) {
    std::vector<char> block(64 * 1024);
    // Blocks are read while the old file has any and written while the new
    // size is not reached, in turn.
    const auto rewrite = [&block](const fs::path& file, off_t oldSize, off_t newSize) {
        const fs::path work = file.parent_path() / "FLOOR.WRK";
        const int in = open(file.c_str(), O_RDONLY);
        const int out = open(work.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        bool ok = in >= 0 && out >= 0;
        const auto blockSize = static_cast<off_t>(block.size());
        for (off_t at = 0; ok && at < std::max(oldSize, newSize); at += blockSize) {
            if (at < oldSize) ok = pread(in, block.data(), block.size(), at) >= 0;
            const off_t put = std::min(blockSize, newSize - at);
            if (ok && put > 0) ok = pwrite(out, block.data(), static_cast<size_t>(put), at) == put;
        }
        if (in >= 0) close(in);
        if (out >= 0) ok = close(out) == 0 && ok;
        return ok && unlink(file.c_str()) == 0 && rename(work.c_str(), file.c_str()) == 0;
    };
    double best = 1e9;
    for (int i = 0; i < Repeats; ++i) {
        const fs::path copy = data.Work / "FLOOR";
        fs::remove_all(copy);
        fs::copy(data.Work / "PRISTINE", copy, fs::copy_options::recursive);
        struct Rewrite {
            fs::path File;
            off_t OldSize;
            off_t NewSize;
        };
        std::vector<Rewrite> files;
        for (const auto& entry : fs::recursive_directory_iterator(copy)) {
            if (!entry.is_regular_file()) continue;
            const fs::path after = converted / fs::relative(entry.path(), copy);
            const auto oldSize = static_cast<off_t>(entry.file_size());
            files.push_back(
                {entry.path(), oldSize,
                 fs::exists(after) ? static_cast<off_t>(fs::file_size(after)) : oldSize});
        }
        const auto start = std::chrono::steady_clock::now();
        bool done = true;
        for (const Rewrite& r : files) done = done && rewrite(r.File, r.OldSize, r.NewSize);
        const double seconds = Seconds(start);
        fs::remove_all(copy);
        if (!done) {
            std::fprintf(stderr, "conversion-bench: the file work alone failed: %s\n",
                         std::strerror(errno));
            return 0;
        }
        best = std::min(best, seconds);
    }
    return best;
}

// One full run on a fresh copy of the data set as DATA; extra options go
// to the program.
RunResult RunConversion(const BenchData& data, const std::vector<std::string>& extra,
                        const std::string& headless) {
    // Each run with the journal starts the data set's history anew, as a
    // first conversion does.
    fs::remove_all(data.Work / "UNDO");
    fs::remove_all(data.Work / "DATA");
    fs::copy(data.Work / "PRISTINE", data.Work / "DATA", fs::copy_options::recursive);
    std::vector<std::string> args = {headless,
                                     "--drive",
                                     "C=" + data.Work.string(),
                                     "--cwd",
                                     "C:\\DATA",
                                     "--env",
                                     "TB=C:\\TB",
                                     "--date",
                                     "1989-12-21",
                                     "--time",
                                     "15:07",
                                     "--keys",
                                     "{Enter}{Enter}yy",
                                     "--screen",
                                     (data.Work / "screen.txt").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunProgram(args);
}

// The fastest of a few full runs, each on a fresh copy.
RunResult TimeConversion(const BenchData& data, const std::vector<std::string>& extra,
                         const std::string& headless) {
    RunResult best;
    best.Seconds = best.CpuSeconds = 1e9;
    for (int i = 0; i < Repeats; ++i) {
        RunResult run = RunConversion(data, extra, headless);
        if (run.Status != 0) return run;
        const double cpu = std::min(best.CpuSeconds, run.CpuSeconds);
        if (run.Seconds < best.Seconds) best = run;
        best.CpuSeconds = cpu;
    }
    return best;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Rounds of a copy and a run, taking turns at going first, so that both
// see the same load on the machine: the medians of the copy, the run and
// their ratio within each round.
bool PrintAlternatingRounds(const BenchData& data, const std::string& headless, int rounds) {
    std::vector<double> copies, runs, ratios;
    for (int i = 0; i < rounds; ++i) {
        double copy = 0, run = 0;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn + i) % 2 == 0) {
                fs::remove_all(data.Work / "COPY");
                const RunResult c = RunProgram({"/bin/cp", "-r", (data.Work / "PRISTINE").string(),
                                                (data.Work / "COPY").string()});
                if (c.Status != 0) return false;
                copy = c.Seconds;
            } else {
                const RunResult r = RunConversion(data, {}, headless);
                if (r.Status != 0) return false;
                run = r.Seconds;
            }
        }
        copies.push_back(copy);
        runs.push_back(run);
        ratios.push_back(run / copy);
    }
    fs::remove_all(data.Work / "COPY");
    const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf("%-24s copy %.3f s, run %.3f s, ratio %.2f (rounds from %.2f to %.2f)\n",
                ("medians of " + std::to_string(rounds) + " rounds").c_str(), Median(copies),
                Median(runs), Median(ratios), *low, *high);
    return true;
}

void PrintRun(const char* label, const RunResult& run, double copySeconds) {
    std::printf("%-24s %7.3f s  ratio %5.2f  peak memory %5.1f MB  (exit %d)\n", label, run.Seconds,
                run.Seconds / copySeconds, static_cast<double>(run.PeakKiB) / 1024.0, run.Status);
    const auto perCall = [](long bytes, long calls) {
        return static_cast<double>(bytes) / 1024.0 / static_cast<double>(std::max(calls, 1L));
    };
    std::printf("%-24s %ld reads of %.1f KiB, %ld writes of %.1f KiB on average\n", "",
                run.ReadCalls, perCall(run.ReadBytes, run.ReadCalls), run.WriteCalls,
                perCall(run.WrittenBytes, run.WriteCalls));
}

}  // namespace

// Rounds of a run without and a run with the undo journal, taking turns at
// going first: the medians of both and of their ratio within each round.
bool PrintJournalRounds(const BenchData& data, const std::string& headless, int rounds) {
    const std::vector<std::string> journal = {"--undo-dir", (data.Work / "UNDO").string()};
    std::vector<double> plain, journalled, ratios;
    for (int i = 0; i < rounds; ++i) {
        double without = 0, with = 0;
        for (int turn = 0; turn < 2; ++turn) {
            const bool withJournal = (turn + i) % 2 == 1;
            const RunResult r =
                RunConversion(data, withJournal ? journal : std::vector<std::string>{}, headless);
            if (r.Status != 0) return false;
            (withJournal ? with : without) = r.Seconds;
        }
        plain.push_back(without);
        journalled.push_back(with);
        ratios.push_back(with / without);
    }
    std::printf("%-24s without %.3f s, with %.3f s, the journal adds %+.1f %% (median ratio)\n",
                ("journal, " + std::to_string(rounds) + " rounds").c_str(), Median(plain),
                Median(journalled), (Median(ratios) - 1) * 100);
    return true;
}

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

    BenchData data;
    auto start = std::chrono::steady_clock::now();
    if (!WriteBenchData(work, accounts, entries, data)) return 1;
    std::printf("data set: %d accounts x %d entries, %zu records, %.1f MB, written in %.2f s\n",
                accounts, entries, data.Records, static_cast<double>(data.Bytes) / 1e6,
                Seconds(start));

    const double copySeconds = TimeCopy(data);
    std::printf("%-24s %7.3f s\n", "copy (cp -r)", copySeconds);
    const RunResult run = TimeConversion(data, {}, headless);
    PrintRun("conversion run", run, copySeconds);
    if (run.Status != 0) return 1;
    if (!PrintAlternatingRounds(data, headless, AlternatingRounds)) return 1;
    const double floorSeconds = TimeFileWorkAlone(data, work / "DATA");
    if (floorSeconds == 0) return 1;
    std::printf("%-24s %7.3f s  ratio %5.2f  (each file read, written anew, replaced)\n",
                "file work alone", floorSeconds, floorSeconds / copySeconds);
    const RunResult journalled =
        TimeConversion(data, {"--undo-dir", (work / "UNDO").string()}, headless);
    PrintRun("with the undo journal", journalled, copySeconds);
    if (journalled.Status != 0) return 1;
    std::printf("%-24s %+6.1f %% wall clock, %+6.1f %% processor time\n", "the journal adds",
                (journalled.Seconds / run.Seconds - 1) * 100,
                (journalled.CpuSeconds / run.CpuSeconds - 1) * 100);
    if (!PrintJournalRounds(data, headless, JournalRounds)) return 1;

    // The processor time per record at a quarter, a half and the whole
    // size: less disturbed by other work on the machine than the wall clock.
    std::vector<double> perRecord;
    std::printf("%-24s", "CPU time per record");
    for (int parts : {4, 2, 1}) {
        double seconds = run.CpuSeconds;
        size_t records = data.Records;
        if (parts != 1) {
            BenchData part;
            if (!WriteBenchData(work / "PART", std::max(1, accounts / parts), entries, part)) {
                return 1;
            }
            const RunResult partRun = TimeConversion(part, {}, headless);
            if (partRun.Status != 0) return 1;
            seconds = partRun.CpuSeconds;
            records = part.Records;
            fs::remove_all(work / "PART");
        }
        perRecord.push_back(seconds * 1e9 / static_cast<double>(records));
        std::printf(" 1/%d %6.1f ns", parts, perRecord.back());
    }
    const auto [low, high] = std::minmax_element(perRecord.begin(), perRecord.end());
    std::printf("  (spread %.0f %%)\n", (*high - *low) / *low * 100.0);
    return 0;
}
