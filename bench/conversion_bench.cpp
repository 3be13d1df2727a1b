// The conversion of a large data set against copying its files.
//
// Writes, with the project's writer, 255 accounts of 4,000 register entries
// each, 2,000 categories with summaries, 5,000 bills, 5,000 phone entries
// and 5,000 reminders. Prints one run's time, peak memory and read and
// write system calls; then rounds in which `cp -r` of the data and
// fiscal-year directories and each measured case take turns at going
// first, so that all see the same load on the machine, each case on a fresh
// copy of the data set made just before it:
//   - the run with the undo journal (as the terminal program always runs),
//     with the files just copied and with the copy synced to the disk first
//     (a user's data set, written back long ago);
//   - the least file work any journalled conversion in place does, done by
//     this program started again as the run is started (exec and loading on
//     both sides), in both states;
//   - the run without the journal, with the files just copied, paired with
//     the journalled run of its round for the journal's own cost.
// Each case's median and spread, as seconds and as ratios to the round's
// copy. Then it converts data sets of a quarter and a half of the size and
// prints the processor time per record of each size, to show that the
// cost grows in step with the data.
//
// Usage: conversion-bench HEADLESS-PROGRAM WORK-DIR [ACCOUNTS ENTRIES [ROUNDS]]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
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
#include <functional>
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
constexpr const char* FileWorkOption = "--file-work";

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

// The least file work that any journalled conversion in place of the data
// set does: each file of the list read once in 64 KiB blocks, written anew
// as a work file of its size after the conversion, the old file kept (a
// link in work/KEPT, as the journal keeps it) and deleted, and the work
// file renamed into its place. The list has a line "OLD-SIZE NEW-SIZE
// PATH" a file. Done by this program started with --file-work LIST, as the
// run is started: the floor under the run's time.
int DoFileWork(const char* list) {
    std::vector<char> block(64 * 1024);
    std::ifstream in(list);
    const std::string kept = fs::path(list).parent_path() / "KEPT/";
    off_t oldSize = 0, newSize = 0;
    std::string path;
    for (int n = 0; in >> oldSize >> newSize && std::getline(in >> std::ws, path); ++n) {
        const std::string work = path.substr(0, path.rfind('/') + 1) + "FLOOR.WRK";
        const int from = open(path.c_str(), O_RDONLY);
        const int to = open(work.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        bool ok = from >= 0 && to >= 0;
        const auto blockSize = static_cast<off_t>(block.size());
        for (off_t at = 0; ok && at < std::max(oldSize, newSize); at += blockSize) {
            if (at < oldSize) ok = pread(from, block.data(), block.size(), at) >= 0;
            const off_t put = std::min(blockSize, newSize - at);
            if (ok && put > 0) ok = pwrite(to, block.data(), static_cast<size_t>(put), at) == put;
        }
        if (from >= 0) close(from);
        if (to >= 0) ok = close(to) == 0 && ok;
        if (!ok || link(path.c_str(), (kept + std::to_string(n)).c_str()) != 0 ||
            unlink(path.c_str()) != 0 || rename(work.c_str(), path.c_str()) != 0) {
            std::fprintf(stderr, "conversion-bench: the file work failed on %s: %s\n", path.c_str(),
                         std::strerror(errno));
            return 1;
        }
    }
    return 0;
}

// Writes the list of the file work on work/DATA, the sizes after taken
// from converted, a tree the conversion left.
bool WriteFileWorkList(const BenchData& data, const fs::path& converted, const fs::path& list) {
    std::ofstream out(list);
    const fs::path copy = data.Work / "PRISTINE";
    for (const auto& entry : fs::recursive_directory_iterator(copy)) {
        if (!entry.is_regular_file()) continue;
        const fs::path relative = fs::relative(entry.path(), copy);
        const fs::path after = converted / relative;
        const uintmax_t oldSize = entry.file_size();
        out << oldSize << " " << (fs::exists(after) ? fs::file_size(after) : oldSize) << " "
            << (data.Work / "DATA" / relative).string() << "\n";
    }
    return static_cast<bool>(out.flush());
}

// A fresh copy of the data set as work/DATA, synced to the disk when asked.
void FreshData(const BenchData& data, bool synced) {
    fs::remove_all(data.Work / "UNDO");
    fs::remove_all(data.Work / "KEPT");
    fs::create_directory(data.Work / "KEPT");
    fs::remove_all(data.Work / "DATA");
    fs::copy(data.Work / "PRISTINE", data.Work / "DATA", fs::copy_options::recursive);
    if (!synced) return;
    const int dir = open((data.Work / "DATA").c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        syncfs(dir);
        close(dir);
    }
}

RunResult RunOnData(const BenchData& data, const std::vector<std::string>& extra,
                    const std::string& headless);

// One full run on a fresh copy of the data set as DATA; extra options go
// to the program.
RunResult RunConversion(const BenchData& data, const std::vector<std::string>& extra,
                        const std::string& headless) {
    // Each run with the journal starts the data set's history anew, as a
    // first conversion does.
    FreshData(data, false);
    return RunOnData(data, extra, headless);
}

// One full run on work/DATA as it is.
RunResult RunOnData(const BenchData& data, const std::vector<std::string>& extra,
                    const std::string& headless) {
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

struct Spread {
    double Median = 0;
    double Low = 0;
    double High = 0;
};

Spread SpreadOf(const std::vector<double>& values) {
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return {Median(values), *low, *high};
}

// A case of the rounds: made ready untimed, then timed.
struct RoundCase {
    const char* Name;
    std::function<void()> Prepare;
    std::function<RunResult()> Run;
};

// Rounds of the copy and the cases, the one going first moving on each
// round; prints each case's medians and spreads, and the journal's cost as
// the median of its rounds' ratios of the run with the journal to the run
// without.
bool PrintAlternatingRounds(const BenchData& data, const std::string& headless, int rounds,
                            const fs::path& fileWorkList, const std::string& self) {
    const std::vector<std::string> journal = {"--undo-dir", (data.Work / "UNDO").string()};
    const auto run = [&](const std::vector<std::string>& extra) {
        return [&data, &headless, extra] { return RunOnData(data, extra, headless); };
    };
    const auto fileWork = [&] { return RunProgram({self, FileWorkOption, fileWorkList.string()}); };
    std::vector<RoundCase> cases = {
        {"copy (cp -r)", [&] { fs::remove_all(data.Work / "COPY"); },
         [&] {
             return RunProgram({"/bin/cp", "-r", (data.Work / "PRISTINE").string(),
                                (data.Work / "COPY").string()});
         }},
        {"run, journal, just copied", [&] { FreshData(data, false); }, run(journal)},
        {"run, journal, synced", [&] { FreshData(data, true); }, run(journal)},
        {"file work, just copied", [&] { FreshData(data, false); }, fileWork},
        {"file work, synced", [&] { FreshData(data, true); }, fileWork},
        {"run, no journal, copied", [&] { FreshData(data, false); }, run({})},
    };
    const size_t n = cases.size();
    // Each case's seconds, and its ratios to the round's copy, by round.
    std::vector<std::vector<double>> times(n), ratios(n);
    for (int i = 0; i < rounds; ++i) {
        std::vector<double> seconds(n);
        for (size_t turn = 0; turn < n; ++turn) {
            RoundCase& c = cases[(turn + static_cast<size_t>(i)) % n];
            c.Prepare();
            const RunResult result = c.Run();
            if (result.Status != 0) {
                std::fprintf(stderr, "conversion-bench: %s ended with %d\n", c.Name, result.Status);
                return false;
            }
            seconds[static_cast<size_t>(&c - cases.data())] = result.Seconds;
        }
        for (size_t k = 0; k < n; ++k) {
            times[k].push_back(seconds[k]);
            ratios[k].push_back(seconds[k] / seconds[0]);
        }
    }
    fs::remove_all(data.Work / "COPY");
    std::printf(
        "medians of %d rounds, each case on a fresh copy, the first of a round moving "
        "on:\n",
        rounds);
    for (size_t k = 0; k < n; ++k) {
        const Spread time = SpreadOf(times[k]);
        const Spread ratio = SpreadOf(ratios[k]);
        std::printf("  %-26s %.3f s (%.3f-%.3f)  ratio to the copy %.2f (%.2f-%.2f)\n",
                    cases[k].Name, time.Median, time.Low, time.High, ratio.Median, ratio.Low,
                    ratio.High);
    }
    const auto paired = [&](size_t over, size_t under) {
        std::vector<double> pairs;
        for (int i = 0; i < rounds; ++i) {
            pairs.push_back(times[over][static_cast<size_t>(i)] /
                            times[under][static_cast<size_t>(i)]);
        }
        return SpreadOf(pairs);
    };
    const Spread copied = paired(1, 3);
    const Spread synced = paired(2, 4);
    const Spread journalCost = paired(1, 5);
    std::printf("  %-26s %.2f (%.2f-%.2f) just copied, %.2f (%.2f-%.2f) synced\n",
                "run / file work", copied.Median, copied.Low, copied.High, synced.Median,
                synced.Low, synced.High);
    std::printf("  %-26s %+.1f %% (%+.1f to %+.1f %%), the median of the rounds' ratios\n",
                "the journal adds", (journalCost.Median - 1) * 100, (journalCost.Low - 1) * 100,
                (journalCost.High - 1) * 100);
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

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], FileWorkOption) == 0) return DoFileWork(argv[2]);
    if (argc != 3 && argc != 5 && argc != 6) {
        std::fprintf(stderr,
                     "usage: conversion-bench HEADLESS-PROGRAM WORK-DIR [ACCOUNTS ENTRIES "
                     "[ROUNDS]]\n");
        return 2;
    }
    const std::string self = fs::canonical("/proc/self/exe").string();
    const std::string headless = fs::absolute(argv[1]).string();
    const fs::path work = fs::absolute(argv[2]);
    const int accounts = argc >= 5 ? std::atoi(argv[3]) : 255;
    const int entries = argc >= 5 ? std::atoi(argv[4]) : 4000;
    const int rounds = argc == 6 ? std::atoi(argv[5]) : AlternatingRounds;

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
    const RunResult journalled =
        TimeConversion(data, {"--undo-dir", (work / "UNDO").string()}, headless);
    PrintRun("with the undo journal", journalled, copySeconds);
    if (journalled.Status != 0) return 1;
    // The converted tree gives the file work its sizes.
    fs::remove_all(work / "CONVERTED");
    fs::rename(work / "DATA", work / "CONVERTED");
    const fs::path fileWorkList = work / "FILEWORK.LST";
    if (!WriteFileWorkList(data, work / "CONVERTED", fileWorkList)) return 1;
    std::fflush(stdout);
    if (!PrintAlternatingRounds(data, headless, rounds, fileWorkList, self)) return 1;
    std::fflush(stdout);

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
