#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "arithmetic/prime_list_file.hpp"

namespace zintrova {

/// Writes filled blocks to a file on a thread of its own, in the order they were handed over,
/// so that the caller can go on filling the next block meanwhile. A fixed set of blocks
/// circulates between the two threads, which keeps memory flat however much is written.
class BlockWriter {
  public:
    struct Block {
        std::unique_ptr<char[]> data;
        std::size_t size = 0;
    };

    BlockWriter(PrimeListFile& file, std::size_t blockSize, std::size_t blockCount);
    /// Drops whatever is still queued and waits for a write in progress.
    ~BlockWriter();
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    std::size_t blockSize() const { return blockSize_; }
    /// An empty block to fill; null once stop is requested or a write has failed.
    Block* Take(std::stop_token stop);
    /// Queues a filled block for writing.
    void Hand(Block* block);
    /// Writes everything handed over and ends the thread; false if a write failed.
    bool Finish();

  private:
    void Run(std::stop_token stop);

    PrimeListFile& file_;
    std::size_t blockSize_;
    std::vector<Block> blocks_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<Block*> empty_;
    std::deque<Block*> filled_;
    bool failed_ = false;
    bool closing_ = false;
    std::jthread thread_;  // last, so that it starts after everything above is ready
};

} // namespace zintrova
