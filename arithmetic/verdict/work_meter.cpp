#include "arithmetic/verdict/work_meter.hpp"

#include <algorithm>
#include <utility>

namespace zintrova {
namespace {

// Reading the clock costs more than looking at the stop token, so it is read every few steps;
// a step of the largest numbers is well under a millisecond, so reports stay frequent.
constexpr unsigned kStepsPerClockReading = 16;
constexpr auto kReportInterval = std::chrono::milliseconds(10);

} // namespace

WorkMeter::WorkMeter(std::stop_token stop, ProgressFn progress, double totalSteps,
                     std::stop_token partner)
    : stop_(std::move(stop)), partner_(std::move(partner)), progress_(std::move(progress)),
      total_(std::max(totalSteps, 1.0)), lastReport_(std::chrono::steady_clock::now()) {}

bool WorkMeter::Advance(double steps) {
    done_ += steps;
    if (stop_.stop_requested() || partner_.stop_requested()) {
        return false;
    }
    if (progress_ && ++sinceClock_ == kStepsPerClockReading) {
        sinceClock_ = 0;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastReport_ >= kReportInterval) {
            lastReport_ = now;
            // The total is an estimate; the fraction never goes back and never claims the end.
            const double fraction = std::min(done_ / total_, 0.99);
            if (fraction > reported_) {
                reported_ = fraction;
                progress_(fraction);
            }
        }
    }
    return true;
}

void WorkMeter::Finish() {
    if (progress_) {
        progress_(1.0);
    }
}

} // namespace zintrova
