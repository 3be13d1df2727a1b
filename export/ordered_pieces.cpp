/*
 * Spreads work over threads while keeping the output in order. FormatInOrder cuts the items into
 * runs, formats a round of them through RunSideBySide and passes the texts to the sink from the
 * calling thread alone. The next round is formatted meanwhile, so at most two rounds of text are
 * held.
 */
#include "export/ordered_pieces.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace tb::exports {

unsigned ExportThreads() {
    // The lower bound covers hardware_concurrency returning 0 when the number is unknown.
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

void RunSideBySide(std::size_t count, unsigned threads,
                   const std::function<void(std::size_t)>& work) {
    if (threads <= 1 || count <= 1) {
        for (std::size_t i = 0; i < count; ++i) work(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    const auto worker = [&] {
        // Each index is handed out once by the atomic increment, so a slow item holds up one
        // worker and not the others.
        for (std::size_t i = next++; i < count; i = next++) work(i);
    };
    std::vector<std::thread> workers;
    // The calling thread works too, so one fewer is started; both values are at least 2 here.
    const std::size_t extra = std::min<std::size_t>(threads, count) - 1;
    for (std::size_t t = 0; t < extra; ++t) workers.emplace_back(worker);
    worker();
    for (std::thread& thread : workers) thread.join();
}

void FormatInOrder(std::size_t count, std::size_t runSize, unsigned threads,
                   const std::function<void(std::size_t, std::size_t, std::string&)>& format,
                   const TextSink& sink) {
    runSize = std::max<std::size_t>(runSize, 1);
    // Rounded up: 18,003 items in runs of 16,384 make 2 runs, the second with 1,619.
    const std::size_t runs = (count + runSize - 1) / runSize;
    // A round of runs is formatted side by side; while one round is handed
    // on, the next is formatted.
    const std::size_t perRound = std::max<std::size_t>(threads, 1);
    const auto formatRound = [&](std::size_t first, std::vector<std::string>& texts) {
        const std::size_t inRound = std::min(perRound, runs - first);
        RunSideBySide(inRound, threads, [&](std::size_t k) {
            const std::size_t begin = (first + k) * runSize;
            texts[k].clear();
            format(begin, std::min(count, begin + runSize), texts[k]);
        });
    };
    std::vector<std::string> current(perRound), next(perRound);
    if (runs > 0) formatRound(0, current);
    for (std::size_t first = 0; first < runs; first += perRound) {
        const std::size_t following = first + perRound;
        std::thread ahead;
        if (following < runs) {
            if (threads > 1) {
                // Writes only to next while the sink reads current; the join below must come
                // before the swap.
                ahead = std::thread([&] { formatRound(following, next); });
            }
        }
        for (std::size_t k = 0; k < std::min(perRound, runs - first); ++k) {
            if (!current[k].empty()) sink(current[k]);
        }
        if (ahead.joinable()) {
            ahead.join();
        } else if (following < runs) {
            formatRound(following, next);
        }
        std::swap(current, next);
    }
}

}  // namespace tb::exports
