#pragma once
// The one way the proof shares its work between threads: its parts each on a thread (the way
// down's curves beside it, the final division's runs), or pieces that each thread takes as it is
// free (a level's square roots and tests, the Jacobi-sum checks, the certificate's levels). Where
// the system starts no thread (a limit on the user's processes, say), the work is all done on the
// calling thread. Free of FLINT and MPFR, so that the certificate's check, on GMP alone, shares
// its levels the same way; what a library needs on the threads started here is the caller's to
// say, in ThreadHooks.

#include <atomic>
#include <cstddef>
#include <functional>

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

} // namespace zintrova::prover
