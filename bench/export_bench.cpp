// tbexport on the benchmark's data set against its conversion.
//
// Writes the large data set of the conversion benchmark, times its
// conversion (each run on a fresh copy of the earlier files), then
// tbexport of the earlier files and of the converted ones in each format
// (the GnuCash book included), and prints the times and each export's
// ratio to the conversion; each figure the fastest of five rounds. The
// register entries of that data set neither add up nor keep date order, so
// nearly every assertion is written as a comment and named on standard
// error: the export's slowest case.
//
// Usage: export-bench EXPORT-PROGRAM HEADLESS-PROGRAM WORK-DIR [ACCOUNTS ENTRIES]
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
    if (!ReadProgramBenchArguments(argc, argv, "export-bench", "EXPORT-PROGRAM", args)) return 2;
    const std::string& exporter = args.Program;
    const std::string& headless = args.Headless;
    const fs::path& work = args.Work;
    const fs::path pristine = work / "PRISTINE";
    if (!WriteBenchDataSet(args, pristine, "export-bench")) return 1;

    const fs::path data = work / "DATA";
    long peak = 0;
    int ran = 0;
    double runSeconds = 1e9;
    for (int round = 0; round < Rounds; ++round) {
        fs::remove_all(data);
        RunProgram({"/bin/cp", "-r", pristine.string(), data.string()}, peak);
        const auto start = std::chrono::steady_clock::now();
        ran |= RunProgram({headless, "--drive", "C=" + work.string(), "--cwd", "C:\\DATA", "--env",
                           "TB=C:\\TB", "--date", "1989-12-21", "--time", "15:07", "--keys",
                           "{Enter}{Enter}yy", "--screen", (work / "screen.txt").string()},
                          peak);
        runSeconds = std::min(runSeconds, Seconds(start));
    }
    std::printf("conversion run             %8.3f s  (exit %d)\n", runSeconds, ran);

    int failed = ran;
    for (const char* format : {"hledger", "ledger", "beancount", "qif", "gnucash"}) {
        for (const auto& [version, dir] : {std::pair{"earlier", pristine}, std::pair{"3", data}}) {
            const std::string output = (work / (std::string("export.") + format)).string();
            double seconds = 1e9;
            long exportPeak = 0;
            int status = 0;
            for (int round = 0; round < Rounds; ++round) {
                fs::remove(output);  // a new file, as a first export writes
                const auto start = std::chrono::steady_clock::now();
                status |= RunProgram({exporter, "--format", format, dir.string(), "-o", output},
                                     peak, "", (work / "export-errors.txt").string());
                seconds = std::min(seconds, Seconds(start));
                exportPeak = std::max(exportPeak, peak);
            }
            failed |= status;
            std::printf(
                "tbexport %-9s %-7s  %8.3f s  (exit %d, peak %.1f MB, %.1f MB written)"
                "  ratio %.2f\n",
                format, version, seconds, status, static_cast<double>(exportPeak) / 1024.0,
                static_cast<double>(fs::file_size(output)) / 1e6, seconds / runSeconds);
        }
    }
    return failed == 0 ? 0 : 1;
}
