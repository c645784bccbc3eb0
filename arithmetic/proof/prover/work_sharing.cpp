/*
 * Spreads numbered pieces of work over the calling thread and extra ones, for a single call or for
 * many rounds. ShareWork runs on OnThreads, each of its parts drawing numbers from one atomic
 * counter, so a slow piece holds up no other. WorkCrew draws pieces the same way but keeps its
 * threads asleep between rounds; mutex_ guards round_, busy_ and ending_, by which they wake, are
 * waited for and end.
 */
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
    // hardware_concurrency gives 0 where the count is not known.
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
    // If the thread for part 3 of 8 did not start, started is still 3: parts 1 and 2 have threads,
    // and 3 to 7 run here.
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
    // Three pieces on eight threads start only two more. With no pieces, part 0 still runs and
    // returns at its first number.
    OnThreads(static_cast<unsigned>(std::min<std::size_t>(threads, count)), take, hooks);
}

WorkCrew::WorkCrew(unsigned threads, const ThreadHooks& hooks) {
    try {
        for (unsigned t = 1; t < threads; ++t)
            threads_.emplace_back([this, hooks] { Work(hooks); });
    } catch (const std::system_error&) {
    }
}

WorkCrew::~WorkCrew() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void WorkCrew::Share(std::size_t count, const std::function<void(std::size_t)>& piece) {
    std::unique_lock lock(mutex_);
    // A thread that woke for the last round after it ended finds no piece left in it and leaves:
    // the new round starts when it has.
    done_.wait(lock, [&] { return busy_ == 0; });
    // Set under the lock while busy_ is 0, so Take can read them without it: a thread joins a
    // round only after locking mutex_.
    piece_ = &piece;
    count_ = count;
    next_ = 0;
    ++round_;
    lock.unlock();
    if (count > 1)
        wake_.notify_all();
    Take();
    lock.lock();
    // No piece is left to begin, but the crew may still be running some, through a pointer to the
    // caller's piece.
    done_.wait(lock, [&] { return busy_ == 0; });
}

void WorkCrew::Take() {
    for (;;) {
        const std::size_t i = next_++;
        if (i >= count_)
            return;
        (*piece_)(i);
    }
}

void WorkCrew::Work(const ThreadHooks& hooks) {
    if (hooks.start != nullptr)
        hooks.start();
    std::uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return ending_ || round_ != seen; });
            if (ending_)
                break;
            seen = round_;
            // Raised under the same lock that saw the round, so Share cannot find 0 while this
            // thread is about to take pieces.
            ++busy_;
        }
        Take();
        {
            std::lock_guard lock(mutex_);
            --busy_;
        }
        done_.notify_one();
    }
    if (hooks.end != nullptr)
        hooks.end();
}

} // namespace zintrova::prover
