#include "arithmetic/proof/prover/ecpp.hpp"

#include "arithmetic/proof/prover/ecpp_curve.hpp"
#include "arithmetic/proof/prover/thread_caches.hpp"
#include "arithmetic/proof/prover/work_sharing.hpp"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#ifdef __linux__
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace zintrova::prover {
namespace {

std::size_t Bits(const mpz_class& n) {
    return mpz_sizeinbase(n.get_mpz_t(), 2);
}

// The proof's state as its threads change it, told to `progress` under a lock so that its
// hearer needs none of its own.
class ProgressTracker {
  public:
    ProgressTracker(const mpz_class& n, const EcppProgressFn& progress) : progress_(progress) {
        state_.bits = state_.levelBits = Bits(n);
        Tell();
    }
    // A level settled either goes below the last one, or replaces a level of the way down as
    // it stands and all below it: a backtrack.
    void Settled(const EcppStep& step) {
        std::lock_guard lock(mutex_);
        for (std::size_t i = chain_.size(); i-- > 0;)
            if (chain_[i] == step.n) {
                chain_.resize(i);
                break;
            }
        chain_.push_back(step.n);
        state_.levels = chain_.size();
        state_.levelBits = Bits(step.q);
        Tell();
    }
    void Built() {
        std::lock_guard lock(mutex_);
        ++state_.curves;
        Tell();
    }
    void Checking() {
        std::lock_guard lock(mutex_);
        state_.checking = true;
        Tell();
    }

  private:
    void Tell() {
        if (progress_)
            progress_(state_);
    }
    const EcppProgressFn& progress_;
    std::mutex mutex_;
    EcppProgress state_;
    std::vector<mpz_class> chain_; // the n of each level of the way down as it stands
};

// The levels that the way down settled, for the threads that build their curves. A level waits
// until the level below it has settled too, and one that a backtrack replaced meanwhile is
// dropped: a level is undone where the level below it found nothing, as a tenth of them were at
// 1,500 and 2,000 digits, each with a curve whose root could take seconds. One replaced after
// that keeps its curve here unused.
class CurveWork {
  public:
    explicit CurveWork(ProgressTracker& tracker) : tracker_(tracker) {}
    void Add(const EcppStep& step) {
        {
            std::lock_guard lock(mutex_);
            // n falls from level to level: a step of n at or below this one's is of this level
            // or below it, which this one replaces.
            std::erase_if(queue_, [&](const EcppStep& queued) { return queued.n <= step.n; });
            if (held_ && held_->n > step.n)
                queue_.push_back(std::move(*held_));
            held_ = step;
        }
        ready_.notify_one();
    }
    void Finish() {
        {
            std::lock_guard lock(mutex_);
            if (held_)
                queue_.push_back(std::move(*held_));
            held_.reset();
            finished_ = true;
        }
        ready_.notify_all();
    }
    // Builds curves until the way down is finished and nothing is left; `wait` says whether to
    // wait for more meanwhile.
    void Work(bool wait) {
        for (;;) {
            EcppStep step;
            {
                std::unique_lock lock(mutex_);
                if (wait)
                    ready_.wait(lock, [&] { return finished_ || !queue_.empty(); });
                if (queue_.empty())
                    return;
                step = std::move(queue_.front());
                queue_.pop_front();
            }
            EcppCurve curve;
            const bool found = FindCurve(step, curve);
            {
                std::lock_guard lock(mutex_);
                if (found)
                    curves_[Key(step)] = curve;
            }
            tracker_.Built();
        }
    }
    // The curve for the step, built now where no thread has built it.
    bool Curve(const EcppStep& step, EcppCurve& curve) {
        {
            std::lock_guard lock(mutex_);
            const auto found = curves_.find(Key(step));
            if (found != curves_.end()) {
                curve = found->second;
                return true;
            }
        }
        return FindCurve(step, curve);
    }

  private:
    static std::string Key(const EcppStep& step) {
        return step.n.get_str(16) + ":" + std::to_string(step.d) + ":" + step.t.get_str(16);
    }
    ProgressTracker& tracker_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<EcppStep> queue_;
    std::optional<EcppStep> held_; // the last level settled, whose level below has not yet
    std::map<std::string, EcppCurve> curves_;
    bool finished_ = false;
};

// While the way down has work for every core, the curves wait; they fill the gaps where it has
// not. At a nice of 10 they still took a core from a thread of the way down for milliseconds at
// a time, in rounds of a few milliseconds: at 1,000 digits on eight cores the proof took 5.4 s,
// and 4.7 s with the curves at the idle policy, which any other thread preempts. A curve that
// an idle thread holds when the way down ends waits for a core that nothing else wants: on a
// machine kept busy on every core by other programs, that may be long.
void CurvesWait() {
#ifdef __linux__
    const sched_param none{};
    if (::sched_setscheduler(0, SCHED_IDLE, &none) != 0)
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
#endif
}

} // namespace

std::optional<EcppCertificate> EcppProve(const mpz_class& n, unsigned threads,
                                         const DescentLimits& limits,
                                         const EcppProgressFn& progress) {
    ProgressTracker tracker(n, progress);
    CurveWork work(tracker);
    Descent descent;
    // The way down here, the curves on the other threads meanwhile; where no other thread starts,
    // the curves are built here after the way down.
    OnThreads(threads,
              [&](unsigned part) {
                  if (part > 0) {
                      work.Work(true);
                      return;
                  }
                  const std::atomic<bool> stop{false};
                  descent = Descend(
                      n, Discriminants(), limits, threads,
                      [&](const EcppStep& step) {
                          tracker.Settled(step);
                          work.Add(step);
                      },
                      stop);
                  work.Finish();
                  // The rest on every thread, this one's priority being the ordinary one.
                  work.Work(false);
              },
              {.start = CurvesWait, .end = ReleaseThreadCaches});
    if (descent.steps.empty())
        return std::nullopt;
    EcppCertificate certificate;
    for (const EcppStep& step : descent.steps) {
        EcppCurve curve;
        if (!work.Curve(step, curve))
            return std::nullopt;
        certificate.push_back({step.n, step.t, step.s, curve.a4, curve.x, curve.y});
    }
    tracker.Checking();
    if (!CertificateProves(n, certificate, threads))
        return std::nullopt;
    return certificate;
}

} // namespace zintrova::prover
