// The work shared between threads: every piece and part done once, the hooks on the threads
// started and not on the caller's, a stop that no piece begins after, and all of it on the
// calling thread where no thread can start; the same of a crew kept for many rounds.

#include "arithmetic/proof/prover/work_sharing.hpp"
#include "tests/support/without_threads.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace zintrova::test {
namespace {

using prover::OnThreads;
using prover::ShareWork;
using prover::ThreadHooks;
using prover::WorkCrew;

// What the hooks saw: plain functions, as a library's clean-up is.
std::mutex hooked;
std::multiset<std::thread::id> startedOn;
std::multiset<std::thread::id> endedOn;

void Started() {
    std::lock_guard lock(hooked);
    startedOn.insert(std::this_thread::get_id());
}

void Ended() {
    std::lock_guard lock(hooked);
    endedOn.insert(std::this_thread::get_id());
}

constexpr ThreadHooks kRecorded{.start = Started, .end = Ended};

void ForgetHooks() {
    std::lock_guard lock(hooked);
    startedOn.clear();
    endedOn.clear();
}

TEST(WorkSharing, DoesEveryPieceOnce) {
    for (const unsigned threads : {0u, 1u, 2u, 4u, 9u})
        for (const std::size_t count :
             {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(count));
            std::vector<std::atomic<int>> done(count);
            ShareWork(threads, count, [&](std::size_t i) { ++done[i]; });
            for (std::size_t i = 0; i < count; ++i)
                ASSERT_EQ(done[i], 1) << "piece " << i;
        }
}

TEST(WorkSharing, RunsPartZeroHereAndEachOtherOnAThreadOfItsOwn) {
    ForgetHooks();
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::thread::id> where(4);
    std::vector<std::atomic<int>> runs(4);
    OnThreads(
        4,
        [&](unsigned part) {
            where[part] = std::this_thread::get_id();
            ++runs[part];
        },
        kRecorded);
    for (const auto& count : runs)
        EXPECT_EQ(count, 1);
    EXPECT_EQ(where[0], caller);
    const std::multiset<std::thread::id> others(where.begin() + 1, where.end());
    EXPECT_EQ(std::set<std::thread::id>(others.begin(), others.end()).size(), 3u);
    EXPECT_EQ(others.count(caller), 0u);
    std::lock_guard lock(hooked);
    EXPECT_EQ(startedOn, others) << "the start hook once on each thread started, and only there";
    EXPECT_EQ(endedOn, others);
}

TEST(WorkSharing, BeginsNoPieceOnceStopped) {
    // On one thread: the pieces up to the one that stops, and no more.
    std::atomic<bool> stop{false};
    std::vector<std::size_t> ran;
    ShareWork(
        1, 100,
        [&](std::size_t i) {
            ran.push_back(i);
            if (i == 10)
                stop = true;
        },
        {}, &stop);
    EXPECT_EQ(ran.size(), 11u);

    // On four: piece 50 stops, and each piece after it waits for the stop, so that the other
    // threads stand inside a piece they took before it; each finishes that one and takes no
    // other.
    stop = false;
    std::mutex mutex;
    std::condition_variable stopped;
    std::atomic<int> begun{0};
    std::atomic<int> begunAfterStop{0};
    std::atomic<bool> waitedTooLong{false};
    constexpr unsigned kThreads = 4;
    ShareWork(
        kThreads, 100000,
        [&](std::size_t i) {
            if (stop)
                ++begunAfterStop;
            ++begun;
            if (i == 50) {
                {
                    std::lock_guard lock(mutex);
                    stop = true;
                }
                stopped.notify_all();
            } else if (i > 50) {
                std::unique_lock lock(mutex);
                if (!stopped.wait_for(lock, std::chrono::minutes(1), [&] { return stop.load(); }))
                    waitedTooLong = true;
            }
        },
        {}, &stop);
    ASSERT_FALSE(waitedTooLong) << "piece 50 never stopped the work";
    EXPECT_LE(begunAfterStop, static_cast<int>(kThreads) - 1);
    EXPECT_GE(begun, 51);
    EXPECT_LE(begun, 51 + static_cast<int>(kThreads) - 1);
}

// Round after round, small and large, each piece once and done when Share returns: a thread
// that wakes late for a round must find it ended, and take nothing of the next.
TEST(WorkCrew, DoesEveryPieceOfEveryRoundOnce) {
    const std::thread::id caller = std::this_thread::get_id();
    for (const unsigned threads : {1u, 2u, 4u, 9u}) {
        WorkCrew crew(threads, {});
        for (int round = 0; round < 300; ++round) {
            const std::size_t count = std::vector<std::size_t>{0, 1, 3, 8, 1000}[round % 5];
            std::vector<std::atomic<int>> done(count);
            // The crew's threads dawdle, so that a round ended before them would show.
            crew.Share(count, [&](std::size_t i) {
                if (std::this_thread::get_id() != caller)
                    for (int k = 0; k < 100; ++k)
                        std::this_thread::yield();
                ++done[i];
            });
            for (std::size_t i = 0; i < count; ++i)
                ASSERT_EQ(done[i], 1) << threads << " threads, round " << round << ", piece " << i;
        }
    }
}

// The crew's threads take part: four pieces that each wait until all four have begun end only
// if four threads hold them at once. The hooks run once on each of the three threads of the
// crew, the start as it starts, the end as the crew ends.
TEST(WorkCrew, SharesEachRoundWithItsThreadsWhichRunTheHooks) {
    ForgetHooks();
    std::set<std::thread::id> pieceThreads;
    {
        WorkCrew crew(4, kRecorded);
        for (int round = 0; round < 3; ++round) {
            std::mutex mutex;
            std::condition_variable allIn;
            int in = 0;
            bool waitedTooLong = false;
            crew.Share(4, [&](std::size_t) {
                std::unique_lock lock(mutex);
                pieceThreads.insert(std::this_thread::get_id());
                ++in;
                allIn.notify_all();
                if (!allIn.wait_for(lock, std::chrono::minutes(1), [&] { return in == 4; }))
                    waitedTooLong = true;
            });
            ASSERT_FALSE(waitedTooLong) << "round " << round << ": fewer than four threads";
        }
        std::lock_guard lock(hooked);
        EXPECT_EQ(startedOn.size(), 3u);
        EXPECT_TRUE(endedOn.empty()) << "the crew's threads end with it";
    }
    EXPECT_EQ(pieceThreads.size(), 4u);
    EXPECT_EQ(pieceThreads.count(std::this_thread::get_id()), 1u);
    std::lock_guard lock(hooked);
    EXPECT_EQ(endedOn, startedOn);
    EXPECT_EQ(startedOn.count(std::this_thread::get_id()), 0u);
    std::set<std::thread::id> crewThreads = pieceThreads;
    crewThreads.erase(std::this_thread::get_id());
    EXPECT_EQ(std::set<std::thread::id>(startedOn.begin(), startedOn.end()), crewThreads);
}

// In a process that may start no thread, every part and piece runs here, in order, and the hooks
// of the threads that did not start do not run.
TEST(WorkSharing, DoesItAllOnTheCallingThreadWhereNoThreadStarts) {
    ForgetHooks();
    const int status = ExitStatusWithoutThreads([] {
        const std::thread::id caller = std::this_thread::get_id();
        std::vector<unsigned> parts;
        bool elsewhere = false;
        OnThreads(
            3,
            [&](unsigned part) {
                elsewhere = elsewhere || std::this_thread::get_id() != caller;
                parts.push_back(part);
            },
            kRecorded);
        if (elsewhere || parts != std::vector<unsigned>{0, 1, 2})
            return 1;
        std::vector<int> done(100);
        ShareWork(
            4, done.size(),
            [&](std::size_t i) {
                elsewhere = elsewhere || std::this_thread::get_id() != caller;
                ++done[i];
            },
            kRecorded);
        if (elsewhere || done != std::vector<int>(100, 1))
            return 2;
        WorkCrew crew(4, kRecorded);
        std::vector<int> again(100);
        crew.Share(again.size(), [&](std::size_t i) {
            elsewhere = elsewhere || std::this_thread::get_id() != caller;
            ++again[i];
        });
        if (elsewhere || again != std::vector<int>(100, 1))
            return 4;
        return startedOn.empty() && endedOn.empty() ? 0 : 3;
    });
    if (status == -1)
        GTEST_SKIP() << "no process without threads to be had here";
    EXPECT_EQ(status, 0) << "1: parts, 2: pieces, 3: hooks, 4: a crew's pieces";
}

} // namespace
} // namespace zintrova::test
