#pragma once

#include "windows/tsan_handover.hpp"

#include <QObject>
#include <chrono>
#include <cstdlib>
#include <stop_token>
#include <thread>
#include <utility>

namespace zintrova {

/// A seam for the tests, which press Cancel, Esc or Exit during a long check and look for no
/// verdict: a job started while ZINTROVA_HOLD_WORK is set holds its result until it is stopped,
/// so that the stop lands while the job runs however fast the machine is. Unset, as for every
/// user, it changes nothing. Read as the job starts, on the window's thread.
inline bool HoldingResults() {
    return std::getenv("ZINTROVA_HOLD_WORK") != nullptr;
}

/// Polled rather than waited for through a stop callback, whose end can wait for ever with GCC
/// 12's libstdc++ on Windows.
inline void HoldResultUntilStopped(const std::stop_token& stop) {
    while (!stop.stop_requested())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

/// Runs one piece of work off the window's thread and hands its result back to the window's
/// thread. Destroying the job asks the work to stop and waits for it, so a window that closes
/// mid-way never leaves a thread writing behind its back.
class BackgroundJob {
  public:
    explicit BackgroundJob(QObject* receiver) : receiver_(receiver) {}
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;
    ~BackgroundJob() { stopAndWait(); }

    bool running() const { return running_; }

    /// Starts work(stop_token) on a new thread; done(result, stopped) later runs on the
    /// receiver's thread, unless the receiver is gone by then. `stopped` tells whether a stop was
    /// asked of this run, even one that came after the work had ended: it belongs to the run, so
    /// no stop outlives it into the next one.
    template <class Work, class Done> void start(Work work, Done done) {
        stopAndWait();
        running_ = true;
        thread_ = std::jthread([this, work = std::move(work), done = std::move(done),
                                hold = HoldingResults()](std::stop_token stop) mutable {
            auto result = work(stop);
            if (hold)
                HoldResultUntilStopped(stop);
            handOver(this);
            QMetaObject::invokeMethod(
                receiver_,
                [this, done = std::move(done), result = std::move(result)]() mutable {
                    takeOver(this);
                    running_ = false;
                    done(std::move(result), thread_.get_stop_token().stop_requested());
                },
                Qt::QueuedConnection);
        });
    }

    /// Runs f() on the receiver's thread; safe to call from the work.
    template <class F> void post(F f) const {
        handOver(receiver_);
        QMetaObject::invokeMethod(
            receiver_,
            [receiver = receiver_, f = std::move(f)]() mutable {
                takeOver(receiver);
                f();
            },
            Qt::QueuedConnection);
    }

    void requestStop() { thread_.request_stop(); }

    void stopAndWait() {
        if (thread_.joinable()) {
            thread_.request_stop();
            thread_.join();
        }
    }

  private:
    QObject* receiver_;
    bool running_ = false;
    std::jthread thread_;
};

} // namespace zintrova
