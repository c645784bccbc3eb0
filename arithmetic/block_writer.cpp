#include "arithmetic/block_writer.hpp"

namespace zintrova {

BlockWriter::BlockWriter(PrimeListFile& file, std::size_t blockSize, std::size_t blockCount)
    : file_(file), blockSize_(blockSize), blocks_(blockCount) {
    for (Block& block : blocks_) {
        // Left uninitialised: a page costs memory only once it is filled.
        block.data = std::make_unique_for_overwrite<char[]>(blockSize);
        empty_.push_back(&block);
    }
    thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
}

BlockWriter::~BlockWriter() {
    thread_.request_stop();
    if (thread_.joinable())
        thread_.join();
}

BlockWriter::Block* BlockWriter::Take(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, stop, [this] { return !empty_.empty() || failed_; });
    if (stop.stop_requested() || failed_)
        return nullptr;
    Block* block = empty_.front();
    empty_.pop_front();
    block->size = 0;
    return block;
}

void BlockWriter::Hand(Block* block) {
    {
        std::lock_guard lock(mutex_);
        filled_.push_back(block);
    }
    changed_.notify_all();
}

bool BlockWriter::Finish() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
    return !failed_;
}

void BlockWriter::Run(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, stop, [this] { return !filled_.empty() || closing_; });
        if (stop.stop_requested() || filled_.empty())
            return;
        Block* block = filled_.front();
        filled_.pop_front();
        bool ok = !failed_;
        lock.unlock();
        if (ok)
            ok = file_.Write(block->data.get(), block->size);
        lock.lock();
        failed_ = failed_ || !ok;
        empty_.push_back(block);
        changed_.notify_all();
    }
}

} // namespace zintrova
