/*
 * Paces lines between the threads that call Tell and one writer thread. Tell writes urgent states
 * itself and leaves others in waiting_, where a newer one replaces an older; the writer, started
 * after the first line, sends them once the interval is over. mutex_ guards all they share, so the
 * destructor sets ending_ under it but joins without it, as the writer needs the lock to return.
 */
#include "arithmetic/proof/prover/progress_lines.hpp"

#include <cstdio>
#include <system_error>

namespace zintrova::prover {

ProgressLines::~ProgressLines() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    changed_.notify_one();
    if (writer_.joinable())
        writer_.join();
}

void ProgressLines::Tell(const ProverReport& report) {
    std::unique_lock lock(mutex_);
    const auto now = Clock::now();
    // The first level settled at once too: it is the longest wait of the way down, and a proof of
    // a fraction of a second tells it before its check.
    const bool firstLevel = report.levels > 0 && !toldLevel_;
    toldLevel_ = toldLevel_ || report.levels > 0;
    if (!started_ || report.checking || firstLevel) {
        Put(ProgressLine(report), now);
        if (!started_) {
            started_ = true;
            try {
                writer_ = std::thread([this] { Write(); });
            } catch (const std::system_error&) {
            }
        }
        return;
    }
    waiting_ = ProgressLine(report);
    // Not joinable means that the thread could not start; it is tried only once.
    if (writer_.joinable()) {
        lock.unlock();
        changed_.notify_one();
    } else if (now - written_ >= kProgressInterval) {
        Put(waiting_, now);
    }
}

void ProgressLines::Put(const std::string& line, Clock::time_point now) {
    // Copied before waiting_ is cleared below, as line may refer to it.
    last_ = line;
    std::fputs(last_.c_str(), stdout);
    std::fflush(stdout);
    written_ = now;
    waiting_.clear();
}

void ProgressLines::Write() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // A new state does not end this wait, only the interval or the end does; the next wait
        // returns at once if one is there.
        if (changed_.wait_until(lock, written_ + kProgressInterval, [this] { return ending_; }))
            return;
        changed_.wait_until(lock, written_ + kRetellAfter,
                            [this] { return ending_ || !waiting_.empty(); });
        if (ending_)
            return;
        Put(waiting_.empty() ? last_ : waiting_, Clock::now());
    }
}

} // namespace zintrova::prover
