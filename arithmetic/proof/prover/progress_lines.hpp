#pragma once
// The prover's progress lines on standard output, paced: the first, the first level's and the
// check's at once, the others no sooner than kProgressInterval after the one before. A state that
// comes sooner waits out the rest of that time, and only the latest of those waiting is written. A
// state that has not changed for kRetellAfter is written again, so that the program hears from the
// proof at least once a second in every phase, a first level of many seconds and the last, largest
// curves among them.

#include "arithmetic/proof/prover_protocol.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace zintrova::prover {

inline constexpr std::chrono::milliseconds kRetellAfter{750};

/// Lines are written on a thread of its own, which waits out the interval after each line, so
/// that a state that comes meanwhile is written at its end even if the proof then tells nothing
/// for a while, as while it builds its last, largest curves. Where no thread can start, a state
/// is written as it comes once the interval has passed. Lines are written under the lock, so
/// that they go out in the proof's order.
class ProgressLines {
  public:
    ProgressLines() = default;
    ProgressLines(const ProgressLines&) = delete;
    ProgressLines& operator=(const ProgressLines&) = delete;
    /// A state still waiting is dropped: the answer follows at once.
    ~ProgressLines();

    /// May be called from any thread.
    void Tell(const ProverReport& report);

  private:
    using Clock = std::chrono::steady_clock;
    // With the lock held; `line` may be waiting_ itself.
    void Put(const std::string& line, Clock::time_point now);
    void Write();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::string waiting_; // the latest state not yet written
    std::string last_;    // the latest written
    bool ending_ = false;
    bool started_ = false;
    bool toldLevel_ = false; // a state with a level settled was told
    std::thread writer_;
    Clock::time_point written_; // when the last line went out
};

} // namespace zintrova::prover
