// Writes the prime list for a bound the way the window does, disk check, clean-up and commit
// included, for the comparison in bench_prime_list.sh:
//   prime_list_bench BOUND PATH [--stop-after-ms MS]
// PATH is the folder, or the primes.txt in it. With --stop-after-ms a stop is requested after MS
// milliseconds, and the time until the result came back is printed as well.
#include "arithmetic/prime_list/prime_list.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h> // getrusage() for the peak memory: POSIX only, so built on POSIX alone
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 5 && std::strcmp(argv[3], "--stop-after-ms") == 0)) {
        std::fprintf(stderr, "usage: %s BOUND PATH [--stop-after-ms MS]\n", argv[0]);
        return 2;
    }
    const double bound = std::strtod(argv[1], nullptr);
    std::filesystem::path folder = argv[2];
    if (folder.filename() == zintrova::PrimeListFile::kName)
        folder = folder.has_parent_path() ? folder.parent_path() : ".";
    const int stopAfterMs = argc == 5 ? std::atoi(argv[4]) : -1;

    std::stop_source stopSource;
    Clock::time_point stopRequested{};
    std::jthread stopper;
    if (stopAfterMs >= 0) {
        stopper = std::jthread([&](std::stop_token cancelled) {
            const auto until = Clock::now() + std::chrono::milliseconds(stopAfterMs);
            while (!cancelled.stop_requested() && Clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!cancelled.stop_requested()) {
                stopRequested = Clock::now();
                stopSource.request_stop();
            }
        });
    }

    int reports = 0;
    Clock::duration shortestGap = Clock::duration::max();
    Clock::time_point lastReport{};
    const auto progress = [&](double) {
        const auto now = Clock::now();
        if (reports++ > 0)
            shortestGap = std::min(shortestGap, now - lastReport);
        lastReport = now;
    };

    const auto start = Clock::now();
    const zintrova::ListResult result =
        zintrova::WritePrimeList(folder, bound, stopSource.get_token(), progress);
    const auto end = Clock::now();
    if (stopper.joinable()) {
        stopper.request_stop();
        stopper.join();
    }
    const bool stopped = result.status == zintrova::ListResult::Status::Stopped;

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const std::string_view status = zintrova::ToString(result.status);
    std::printf("status=%.*s seconds=%.3f peak_rss_kib=%ld progress_calls=%d",
                static_cast<int>(status.size()), status.data(), Seconds(end - start),
                usage.ru_maxrss, reports);
    if (reports > 1)
        std::printf(" shortest_progress_gap_ms=%.1f", 1000 * Seconds(shortestGap));
    if (stopped)
        std::printf(" stop_latency_ms=%.2f", 1000 * Seconds(end - stopRequested));
    if (!result.reason.empty())
        std::printf(" reason=\"%s\"", result.reason.c_str());
    std::printf(" path=%s\n", result.path.c_str());
    std::fflush(stdout);
    return result.status == zintrova::ListResult::Status::Written ? 0 : 1;
}
