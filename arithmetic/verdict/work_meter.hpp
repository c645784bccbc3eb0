#pragma once

#include "arithmetic/progress.hpp"

#include <chrono>
#include <stop_token>

namespace zintrova {

/// Counts the work of a long test in steps, each about one modular multiplication, and between
/// steps looks at the stop token and reports progress at most every few milliseconds.
class WorkMeter {
  public:
    /// Either token's stop ends the work: the caller's, and that of a partner working on the same
    /// question.
    WorkMeter(std::stop_token stop, ProgressFn progress, double totalSteps,
              std::stop_token partner = {});

    /// False once a stop has been requested: the caller gives up at once.
    bool Advance(double steps = 1);

    /// Tells the caller's progress that the work is complete.
    void Finish();

  private:
    std::stop_token stop_;
    std::stop_token partner_;
    ProgressFn progress_;
    double total_;
    double done_ = 0;
    double reported_ = 0;
    unsigned sinceClock_ = 0;
    std::chrono::steady_clock::time_point lastReport_;
};

} // namespace zintrova
