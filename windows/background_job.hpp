#pragma once

#include "windows/tsan_handover.hpp"

#include <QObject>
#include <stop_token>
#include <thread>
#include <utility>

namespace zintrova {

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
        thread_ = std::jthread(
            [this, work = std::move(work), done = std::move(done)](std::stop_token stop) mutable {
                auto result = work(stop);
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
