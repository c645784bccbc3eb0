#pragma once
#include "arithmetic/prime_list/prime_list_file.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace zintrova {

/// Fills a list file with the lines of the primes p with 2 <= p <= last, on threads of its own:
/// - workers sieve and format alternate chunks of the range, each into a few blocks of its own;
/// - the writer writes the blocks chunk by chunk, in order, so the list comes out ascending;
/// - the flusher pushes what is written on to the disk meanwhile, which leaves the final flush
///   before the rename little to do.
/// The blocks circulate between a worker and the writer, so memory stays flat.
class ListWriter {
  public:
    enum class State { Running, Done, Failed };

    /// Starts the threads.
    ListWriter(PrimeListFile& file, std::uint64_t last);
    /// Stops the threads and waits for them; anything not yet written is dropped.
    ~ListWriter();
    ListWriter(const ListWriter&) = delete;
    ListWriter& operator=(const ListWriter&) = delete;

    /// Waits until the list is done or a write failed, for at most `timeout`. The caller looks at
    /// its stop request between waits rather than have a stop callback wake this one: with GCC
    /// 12's libstdc++ on Windows, whose atomic waits have no futex to stand on, the end of a
    /// callback that another thread is running can wait for ever.
    State Wait(std::chrono::milliseconds timeout);
    /// Fraction of the range written so far.
    double Progress() const;

  private:
    struct Block {
        std::unique_ptr<char[]> data;
        std::size_t size = 0;
        bool endsChunk = false;
    };
    // One worker's blocks: empty ones for it to fill, filled ones for the writer.
    struct WorkerBlocks {
        std::vector<Block> storage;
        std::deque<Block*> empty;
        std::deque<Block*> filled;
    };

    void Work(std::size_t worker);
    Block* NextEmptyBlock(WorkerBlocks& own);
    void PassToWriter(WorkerBlocks& own, Block* block);
    void WriteInOrder();
    void Flush();
    /// With the mutex held: the file failed, so every thread stops.
    void FailLocked();
    void Abort();

    PrimeListFile& file_;
    const std::uint64_t last_;
    const std::uint64_t chunks_;
    std::vector<WorkerBlocks> workerBlocks_;

    std::mutex mutex_;
    std::condition_variable changed_;
    bool aborted_ = false;
    bool done_ = false;
    bool failed_ = false;
    std::uint64_t written_ = 0; // bytes
    std::uint64_t flushed_ = 0;
    std::atomic<std::uint64_t> chunksWritten_ = 0;

    std::vector<std::jthread> threads_; // last, so that they start after everything above
};

} // namespace zintrova
