#include "arithmetic/verdict/squaring_helper.hpp"

#include <thread>

namespace zintrova {
namespace {

// A wait of a few microseconds: the core's other hardware thread, which may be the one waited
// for, is given the core's resources meanwhile.
void Pause(unsigned& idle) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
    if (++idle > 4096)
        std::this_thread::yield();
}

} // namespace

void SquaringHelper::Serve(Modulus& own) {
    int expected = kAbsent;
    if (!state_.compare_exchange_strong(expected, kIdle, std::memory_order_acq_rel))
        return; // turned away: the Lucas test has ended
    for (unsigned idle = 0;;) {
        const int state = state_.load(std::memory_order_acquire);
        if (state == kLeft)
            return;
        if (state != kHanded) {
            Pause(idle);
            continue;
        }
        idle = 0;
        mpz_mul(x_->get_mpz_t(), x_->get_mpz_t(), x_->get_mpz_t());
        *x_ -= 2;
        own.Reduce(*x_);
        state_.store(kDone, std::memory_order_release);
    }
}

void SquaringHelper::Hand(mpz_class& x) {
    x_ = &x;
    state_.store(kHanded, std::memory_order_release);
}

void SquaringHelper::Collect() {
    for (unsigned idle = 0; state_.load(std::memory_order_acquire) != kDone;) {
        Pause(idle);
    }
    state_.store(kIdle, std::memory_order_relaxed);
}

void SquaringHelper::Leave() {
    state_.store(kLeft, std::memory_order_release);
}

} // namespace zintrova
