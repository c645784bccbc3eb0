#pragma once

#include "arithmetic/verdict/modulus.hpp"

#include <atomic>
#include <gmpxx.h>

namespace zintrova {

/// A second thread's help with the Lucas test's two squarings of each step: once it offers
/// itself, it takes one of them while the Lucas test's own thread takes the other.
class SquaringHelper {
  public:
    /// On the helping thread: squares, less 2, what the Lucas test hands over, until Leave.
    void Serve(Modulus& own);
    /// On the Lucas test's thread: whether help is at hand; then Hand x over, and Collect it
    /// squared.
    bool Serving() const { return state_.load(std::memory_order_acquire) != kAbsent; }
    void Hand(mpz_class& x);
    void Collect();
    /// Ends the help, or turns it away before it comes.
    void Leave();

  private:
    enum State { kAbsent, kIdle, kHanded, kDone, kLeft };
    std::atomic<int> state_{kAbsent};
    mpz_class* x_ = nullptr;
};

} // namespace zintrova
