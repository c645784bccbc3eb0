#include "arithmetic/proof/prover/work_sharing.hpp"

#include <algorithm>
#include <climits>
#include <system_error>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

namespace zintrova::prover {
namespace {

std::atomic<unsigned> mostThreads{UINT_MAX};

unsigned Cores() {
#ifdef __linux__
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace

unsigned ProverThreads() {
    return std::min(Cores(), mostThreads.load());
}

void LimitProverThreads(unsigned most) {
    mostThreads = std::max(most, 1u);
}

void OnThreads(unsigned parts, const std::function<void(unsigned)>& part,
               const ThreadHooks& hooks) {
    std::vector<std::thread> others;
    unsigned started = 1;
    try {
        for (; started < parts; ++started)
            others.emplace_back([&part, &hooks, p = started] {
                if (hooks.start != nullptr)
                    hooks.start();
                part(p);
                if (hooks.end != nullptr)
                    hooks.end();
            });
    } catch (const std::system_error&) {
    }
    part(0u);
    for (unsigned p = started; p < parts; ++p)
        part(p);
    for (std::thread& other : others)
        other.join();
}

void ShareWork(unsigned threads, std::size_t count, const std::function<void(std::size_t)>& piece,
               const ThreadHooks& hooks, const std::atomic<bool>* stop) {
    std::atomic<std::size_t> next{0};
    const auto take = [&](unsigned) {
        for (;;) {
            if (stop != nullptr && *stop)
                return;
            const std::size_t i = next++;
            if (i >= count)
                return;
            piece(i);
        }
    };
    OnThreads(static_cast<unsigned>(std::min<std::size_t>(threads, count)), take, hooks);
}

} // namespace zintrova::prover
