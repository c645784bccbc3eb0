#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <flint/flint.h>
#include <mpfr.h>
#include <system_error>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

namespace zintrova::prover {

// More threads than this gain little on the numbers the program proves, and each holds its own
// arithmetic.
inline constexpr unsigned kMostThreads = 8;

// The most threads this run of the prover may use, which its command line may lower (--threads:
// a proof tried again after a failure runs on one, which needs the least memory).
inline std::atomic<unsigned> mostThreads{kMostThreads};

// The cores this process may run on: on Linux those of its affinity mask (taskset, a
// container's limit), which the standard library's count does not heed.
inline unsigned Cores() {
#ifdef __linux__
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

// FLINT and MPFR keep caches for each thread, which it frees as it ends; MPFR's shared ones are
// the whole process's, freed at its end.
inline void ReleaseThreadCaches() {
    flint_cleanup();
    mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE);
}

// How many threads share `work` independent pieces.
inline unsigned Threads(std::size_t work) {
    const unsigned cores = Cores();
    return static_cast<unsigned>(std::min<std::size_t>({cores, mostThreads.load(), work}));
}

// Runs body(t) for every t below `count`, each on a thread of its own, this one among them.
// Each other thread frees its caches as it ends. A part whose thread the system
// will not start (a limit on the user's processes, say) runs here after this thread's own.
template <typename Body> void OnThreads(unsigned count, Body body) {
    std::vector<std::thread> others;
    unsigned started = 1;
    try {
        for (; started < count; ++started)
            others.emplace_back([&body, t = started] {
                body(t);
                ReleaseThreadCaches();
            });
    } catch (const std::system_error&) {
    }
    body(0u);
    for (unsigned t = started; t < count; ++t)
        body(t);
    for (std::thread& other : others)
        other.join();
}

} // namespace zintrova::prover
