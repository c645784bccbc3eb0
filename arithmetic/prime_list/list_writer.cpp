#include "arithmetic/prime_list/list_writer.hpp"

#include "arithmetic/prime_list/line_formatter.hpp"
#include "arithmetic/prime_list/prime_sieve.hpp"

#include <algorithm>
#include <system_error>

namespace zintrova {

namespace {

constexpr std::size_t kWorkers = 2;
// A chunk is a few segments, so that moving a sieve to a worker's next chunk costs little beside
// sieving it. A worker's blocks hold more than a chunk's lines (about 2.6 MB near a billion, at
// most about 3 MB), so the worker that is a chunk ahead need not wait for the other one.
constexpr std::uint64_t kSegmentsPerChunk = 4;
constexpr std::size_t kBlockSize = 512 * 1024;
constexpr std::size_t kBlocksPerWorker = 8;
// A word of the sieve yields at most 64 lines.
constexpr std::size_t kWordRoom = 64 * LineFormatter::kMaxLine + LineFormatter::kSlack;
// Written data is flushed to disk in steps of this size while the writing goes on. The writer
// waits while more than kMaxUnflushed bytes are not on disk yet: a stop then never waits long
// for a flush in progress, and the final flush before the rename has little left to do.
constexpr std::uint64_t kFlushStep = 16u << 20;
constexpr std::uint64_t kMaxUnflushed = 48u << 20;

} // namespace

ListWriter::ListWriter(PrimeListFile& file, std::uint64_t last)
    : file_(file), last_(last),
      chunks_((last / PrimeSieve::kSegmentSpan + kSegmentsPerChunk) / kSegmentsPerChunk),
      workerBlocks_(kWorkers) {
    for (WorkerBlocks& own : workerBlocks_) {
        own.storage.resize(kBlocksPerWorker);
        for (Block& block : own.storage) {
            // Left uninitialised: a page costs memory only once it is filled.
            block.data = std::make_unique_for_overwrite<char[]>(kBlockSize);
            own.empty.push_back(&block);
        }
    }
    try {
        threads_.emplace_back([this] { WriteInOrder(); });
        threads_.emplace_back([this] { Flush(); });
        for (std::size_t w = 0; w < kWorkers; ++w)
            threads_.emplace_back([this, w] { Work(w); });
    } catch (const std::system_error&) {
        // The threads already started end at the abort, and are joined as threads_ goes.
        Abort();
        throw;
    }
}

ListWriter::~ListWriter() {
    Abort();
    for (std::jthread& thread : threads_)
        thread.join();
}

void ListWriter::Abort() {
    {
        std::lock_guard lock(mutex_);
        aborted_ = true;
    }
    changed_.notify_all();
}

ListWriter::State ListWriter::Wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [this] { return done_ || failed_; });
    return failed_ ? State::Failed : done_ ? State::Done : State::Running;
}

double ListWriter::Progress() const {
    return static_cast<double>(chunksWritten_.load()) / static_cast<double>(chunks_);
}

ListWriter::Block* ListWriter::NextEmptyBlock(WorkerBlocks& own) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !own.empty.empty() || aborted_; });
    if (aborted_)
        return nullptr;
    Block* block = own.empty.front();
    own.empty.pop_front();
    block->size = 0;
    block->endsChunk = false;
    return block;
}

void ListWriter::PassToWriter(WorkerBlocks& own, Block* block) {
    {
        std::lock_guard lock(mutex_);
        own.filled.push_back(block);
    }
    changed_.notify_all();
}

// Worker w takes the chunks w, w + kWorkers, w + 2 kWorkers, ...
void ListWriter::Work(std::size_t worker) {
    WorkerBlocks& own = workerBlocks_[worker];
    PrimeSieve sieve(last_);
    LineFormatter format;
    const std::uint64_t segments = sieve.Segments();
    for (std::uint64_t chunk = worker; chunk < chunks_; chunk += kWorkers) {
        Block* block = NextEmptyBlock(own);
        if (block == nullptr)
            return;
        char* out = block->data.get();
        const char* roomEnd = out + kBlockSize - kWordRoom;
        if (chunk == 0) {
            // The wheel leaves out 2, 3 and 5.
            for (std::uint64_t small : {2, 3, 5})
                if (small <= last_)
                    out = format.Append(out, small);
        }
        const std::uint64_t end = std::min(segments, (chunk + 1) * kSegmentsPerChunk);
        bool pastLast = false;
        for (std::uint64_t segment = chunk * kSegmentsPerChunk; segment < end; ++segment) {
            sieve.Sieve(segment);
            const std::size_t words = sieve.Words();
            for (std::size_t w = 0; w < words && !pastLast; ++w) {
                const std::uint64_t bits = sieve.Word(w);
                if (bits == 0)
                    continue;
                if (out > roomEnd) {
                    block->size = static_cast<std::size_t>(out - block->data.get());
                    PassToWriter(own, block);
                    block = NextEmptyBlock(own);
                    if (block == nullptr)
                        return;
                    out = block->data.get();
                    roomEnd = out + kBlockSize - kWordRoom;
                }
                out = format.AppendEach(out, sieve.WordBase(w), bits, PrimeSieve::kBitOffsets,
                                        last_, pastLast);
            }
        }
        block->size = static_cast<std::size_t>(out - block->data.get());
        block->endsChunk = true;
        PassToWriter(own, block);
    }
}

void ListWriter::WriteInOrder() {
    std::unique_lock lock(mutex_);
    for (std::uint64_t chunk = 0; chunk < chunks_;) {
        WorkerBlocks& source = workerBlocks_[chunk % kWorkers];
        changed_.wait(lock, [&] {
            return (!source.filled.empty() && written_ - flushed_ < kMaxUnflushed) || aborted_;
        });
        if (aborted_)
            return;
        Block* block = source.filled.front();
        source.filled.pop_front();
        lock.unlock();
        const bool ok = file_.Write(block->data.get(), block->size);
        lock.lock();
        if (!ok) {
            FailLocked();
            return;
        }
        written_ += block->size;
        if (block->endsChunk)
            chunksWritten_ = ++chunk;
        source.empty.push_back(block);
        changed_.notify_all();
    }
    done_ = true;
    changed_.notify_all();
}

void ListWriter::FailLocked() {
    failed_ = true;
    aborted_ = true;
    changed_.notify_all();
}

void ListWriter::Flush() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return written_ - flushed_ >= kFlushStep || done_ || aborted_; });
        if (done_ || aborted_)
            return;
        const std::uint64_t upTo = written_;
        lock.unlock();
        const bool ok = file_.Flush(upTo);
        lock.lock();
        if (!ok) {
            FailLocked();
            return;
        }
        flushed_ = upTo;
        changed_.notify_all();
    }
}

} // namespace zintrova
