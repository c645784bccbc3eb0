#pragma once
// The one way the proof shares its work between threads: its parts each on a thread (the way
// down's curves beside it, the final division's runs), or pieces that each thread takes as it is
// free (a level's square roots and tests, the Jacobi-sum checks, the certificate's levels). Where
// the system starts no thread (a limit on the user's processes, say), the work is all done on the
// calling thread. Free of FLINT and MPFR, so that the certificate's check, on GMP alone, shares
// its levels the same way; what a library needs on the threads started here is the caller's to
// say, in ThreadHooks.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zintrova::prover {

/// The threads that the proof uses at most: every core this process may run on (on Linux those
/// of its affinity mask: taskset, a container's limit), as gp does with nbthreads. Every part of
/// the proof takes its count of threads from here.
unsigned ProverThreads();

/// Lowers ProverThreads() to at most `most` (at least one) for the rest of this run: a proof
/// tried again after a failure runs on one thread, which needs the least memory.
void LimitProverThreads(unsigned most);

/// What runs on each thread started here, not on the calling one: as it starts, and as it ends
/// (to free a library's caches for that thread, say).
struct ThreadHooks {
    void (*start)() = nullptr;
    void (*end)() = nullptr;
};

/// part(p) for every p below `parts` (at least one): the first on the calling thread, each other
/// on a thread of its own. A part whose thread the system will not start runs on the calling
/// thread after the first. Returns once every part has.
void OnThreads(unsigned parts, const std::function<void(unsigned)>& part,
               const ThreadHooks& hooks = {});

/// piece(i) for every i below `count`, on up to `threads` threads, the calling one among them,
/// each thread taking the next piece as it is free. Once `stop` is set no piece is begun: each
/// other thread finishes at most the one it has taken. Returns once every thread has.
void ShareWork(unsigned threads, std::size_t count, const std::function<void(std::size_t)>& piece,
               const ThreadHooks& hooks = {}, const std::atomic<bool>* stop = nullptr);

/// Threads kept for many rounds of ShareWork's kind, for work that shares thousands of short
/// rounds (the way down's levels): starting threads for each round cost a quarter of a
/// millisecond on eight cores, and the system placed them beside other busy threads, where
/// threads that wait for the next round are woken where they ran.
class WorkCrew {
  public:
    /// Starts threads - 1 threads (fewer where the system starts fewer), each running `hooks`.
    WorkCrew(unsigned threads, const ThreadHooks& hooks);
    ~WorkCrew();
    WorkCrew(const WorkCrew&) = delete;
    WorkCrew& operator=(const WorkCrew&) = delete;

    /// piece(i) for every i below `count`, on the crew's threads and the calling one, each
    /// taking the next piece as it is free. Returns once every piece has. One round at a time.
    void Share(std::size_t count, const std::function<void(std::size_t)>& piece);

  private:
    void Work(const ThreadHooks& hooks);
    void Take();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void(std::size_t)>* piece_ = nullptr;
    std::size_t count_ = 0;
    std::atomic<std::size_t> next_{0};
    std::uint64_t round_ = 0;
    unsigned busy_ = 0; // threads of the crew within a round
    bool ending_ = false;
    std::vector<std::thread> threads_;
};

} // namespace zintrova::prover
