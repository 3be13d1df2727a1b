// tbinspect on the benchmark's data set: the check and the CSV export of
// every file against the conversion itself and a copy of the files.
//
// Writes the large data set of the conversion benchmark; times `cp -r` of
// its data directory, `tbinspect --check` on it, `tbinspect --csv` of all
// its files, the conversion, then `tbinspect --csv` of all the converted
// files, and prints the times and three ratios: each CSV export against the
// conversion, and the check against the conversion and the copy together;
// each the fastest of five rounds. The copy stays in WORK-DIR/COPY: the earlier data set, for
// trying tbinspect by hand.
//
// Usage: inspect-bench INSPECT-PROGRAM HEADLESS-PROGRAM WORK-DIR [ACCOUNTS ENTRIES]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"

using namespace tb::bench;
namespace fs = std::filesystem;

constexpr int Rounds = 5;

int main(int argc, char** argv) {
    ProgramBenchArguments args;
    if (!ReadProgramBenchArguments(argc, argv, "inspect-bench", "INSPECT-PROGRAM", args)) return 2;
    const std::string& inspect = args.Program;
    const std::string& headless = args.Headless;
    const fs::path& work = args.Work;
    if (!WriteBenchDataSet(args, work / "DATA", "inspect-bench")) return 1;

    // Each step runs Rounds times and its fastest time counts: the machine's
    // clock is noisy. The copy is taken again before each conversion.
    long peak = 0;
    double copySeconds = 1e9, checkSeconds = 1e9, csvSeconds = 1e9, runSeconds = 1e9;
    long checkPeak = 0, csvPeak = 0;
    int copied = 0, checked = 0, exported = 0, ran = 0;
    const fs::path data = work / "DATA";
    const fs::path copy = work / "COPY";
    // tbinspect --csv of every file of the data set as it stands.
    const auto csvOfDataSet = [&] {
        std::vector<std::string> csv = {inspect, "--csv", (work / "CSV").string()};
        for (const fs::path& dir : {data, data / "1989"}) {
            for (const auto& entry : fs::directory_iterator(dir)) {
                if (entry.is_regular_file()) csv.push_back(entry.path().string());
            }
        }
        return csv;
    };
    // Into an empty directory, as a first export is; the fastest time counts.
    const auto timeCsv = [&](const std::vector<std::string>& csv, double& seconds, long& mostPeak) {
        fs::remove_all(work / "CSV");
        fs::create_directories(work / "CSV");
        const auto start = std::chrono::steady_clock::now();
        const int status = RunProgram(csv, peak, (work / "csv.txt").string());
        seconds = std::min(seconds, Seconds(start));
        mostPeak = std::max(mostPeak, peak);
        return status;
    };
    const std::vector<std::string> csv = csvOfDataSet();
    for (int round = 0; round < Rounds; ++round) {
        fs::remove_all(copy);
        auto start = std::chrono::steady_clock::now();
        copied |= RunProgram({"/bin/cp", "-r", data.string(), copy.string()}, peak);
        copySeconds = std::min(copySeconds, Seconds(start));

        start = std::chrono::steady_clock::now();
        checked |= RunProgram(
            {inspect, "--check", "--program-dir", (work / "TB").string(), data.string(), "1989"},
            peak, (work / "check.txt").string());
        checkSeconds = std::min(checkSeconds, Seconds(start));
        checkPeak = std::max(checkPeak, peak);

        exported = std::max(exported, timeCsv(csv, csvSeconds, csvPeak));
    }
    for (int round = 0; round < Rounds; ++round) {
        fs::remove_all(data);
        RunProgram({"/bin/cp", "-r", copy.string(), data.string()}, peak);
        const auto start = std::chrono::steady_clock::now();
        ran |= RunProgram({headless, "--drive", "C=" + work.string(), "--cwd", "C:\\DATA", "--env",
                           "TB=C:\\TB", "--date", "1989-12-21", "--time", "15:07", "--keys",
                           "{Enter}{Enter}yy", "--screen", (work / "screen.txt").string()},
                          peak);
        runSeconds = std::min(runSeconds, Seconds(start));
    }
    // The data set is the converted one now.
    double convertedCsvSeconds = 1e9;
    long convertedCsvPeak = 0;
    int convertedExported = 0;
    const std::vector<std::string> convertedCsv = csvOfDataSet();
    for (int round = 0; round < Rounds; ++round) {
        convertedExported = std::max(convertedExported,
                                     timeCsv(convertedCsv, convertedCsvSeconds, convertedCsvPeak));
    }

    std::printf("copy (cp -r)          %8.2f s\n", copySeconds);
    std::printf("tbinspect --check     %8.2f s  (exit %d, peak %.1f MB)\n", checkSeconds, checked,
                static_cast<double>(checkPeak) / 1024.0);
    std::printf("tbinspect --csv       %8.2f s  (exit %d, peak %.1f MB)\n", csvSeconds, exported,
                static_cast<double>(csvPeak) / 1024.0);
    std::printf("conversion run        %8.2f s  (exit %d)\n", runSeconds, ran);
    std::printf("tbinspect --csv of the converted files %8.2f s  (exit %d, peak %.1f MB)\n",
                convertedCsvSeconds, convertedExported,
                static_cast<double>(convertedCsvPeak) / 1024.0);
    std::printf("csv / conversion      %8.2f  (goal: at most 2)\n", csvSeconds / runSeconds);
    std::printf("csv of the converted files / conversion %4.2f  (goal: at most 2.5)\n",
                convertedCsvSeconds / runSeconds);
    std::printf("check / (conversion + copy) %4.2f  (goal: at most 1)\n",
                checkSeconds / (runSeconds + copySeconds));
    return copied == 0 && checked == 0 && exported <= 1 && ran == 0 && convertedExported <= 1 ? 0
                                                                                              : 1;
}
