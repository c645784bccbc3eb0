#include "arithmetic/proof/prime_proof.hpp"

#include "arithmetic/proof/prover_process.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

namespace zintrova {

static_assert(kMaxProofDigits <= kMaxQuestionDigits, "the prover must take every number asked");

namespace {

// A stop is seen within this time, and progress is told as often.
constexpr std::chrono::milliseconds kWatchInterval{20};

// A proof on one thread takes about as long as on the two cores the estimate is fitted to,
// twice over.
constexpr double kOneThreadSlowdown = 2;

// Fitted to the prover's times for random primes of 300 to 1,000 digits on our build machine, on
// its two cores (bench/compare_proof.py and the prover alone): 0.38 s at 300 digits, 2 s at 500,
// 11 s at 800 and 28 s at 1,000, growing about as the length to the power 3.5.
constexpr double kSecondsAt100Digits = 0.009;
constexpr double kGrowth = 3.5;
// While the estimate holds the bar shows the time's share; past this share it closes in on 1.
constexpr double kLinearUpTo = 0.8;
// A bar of a thousand steps never rounds this up to full.
constexpr double kMostShown = 0.995;

// The elliptic-curve proof's work, fitted to the prover's progress lines and their times for
// random primes of 300 to 1,000 digits on two cores: each level of the way down costs about as
// a power of its number's bits (more tests for a longer number, each dearer), and so does its
// curve, the levels shedding about as many bits each all the way down to 2^64. The way
// down is about three fifths of the time, the curves a third (built on the other core meanwhile,
// and after), the certificate's check what is left, a twelfth. The bar then stays within about
// 0.15 of the time's share and stands at 0.95 to 0.99 when the answer comes.
// The power is 3.5 from 800 digits on, and falls to 2.5 at 500 digits and below, where the
// levels' costs fall off more gently.
constexpr double kGentlestGrowth = 2.5;
constexpr double kGentlestGrowthBits = 1661;
constexpr double kSteepestGrowth = 3.5;
constexpr double kSteepestGrowthBits = 2656;
constexpr double kBottomBits = 64;
constexpr double kWayDownShare = 0.59;
constexpr double kCurvesShare = 0.33;
// A report that tells more than the pace foresaw moves the bar there in about this time, or in a
// tenth of the time so far where that is shorter: a proof of half a second would be over before
// the bar got there.
constexpr double kEaseSeconds = 0.25;
constexpr double kEaseShare = 0.1;

// The first level's report tells no work done until it ends, which may take long (a number for
// which the first discriminants give no curve): the bar follows the time estimate up to this
// share, then slows down as the estimate is passed, ever moving and never reaching the end.
constexpr double kFirstLevelLinearUpTo = 0.3;

double FirstLevelFraction(double elapsed, double estimate) {
    if (!(estimate > 0))
        return kMostShown;
    const double share = std::max(elapsed / estimate, 0.0);
    if (share <= kFirstLevelLinearUpTo)
        return share;
    const double past = (share - kFirstLevelLinearUpTo) / (1 - kFirstLevelLinearUpTo);
    return std::min(kFirstLevelLinearUpTo + (1 - kFirstLevelLinearUpTo) * past / (1 + past),
                    kMostShown);
}

// The share of the levels' cost from the top, of `top` bits, down to a number of `bits`.
double LevelsShare(double top, double bits) {
    const double between = std::clamp(
        (top - kGentlestGrowthBits) / (kSteepestGrowthBits - kGentlestGrowthBits), 0.0, 1.0);
    // The sum of the levels' costs, as an integral.
    const double growth = kGentlestGrowth + between * (kSteepestGrowth - kGentlestGrowth) + 1;
    const double whole = std::pow(top, growth) - std::pow(kBottomBits, growth);
    return (std::pow(top, growth) - std::pow(bits, growth)) / whole;
}

std::mutex proverMutex;
std::filesystem::path prover;

} // namespace

void UseProver(std::filesystem::path program) {
    std::lock_guard lock(proverMutex);
    prover = std::move(program);
}

std::filesystem::path Prover() {
    std::lock_guard lock(proverMutex);
    return prover;
}

double EstimatedProofSeconds(std::size_t digits) {
    return kSecondsAt100Digits * std::pow(static_cast<double>(digits) / 100.0, kGrowth);
}

double EstimatedFraction(double elapsed, double estimate) {
    if (!(estimate > 0))
        return kMostShown;
    const double share = elapsed / estimate;
    const double fraction =
        share <= kLinearUpTo
            ? share
            : 1 - (1 - kLinearUpTo) * std::exp(-(share - kLinearUpTo) / (1 - kLinearUpTo));
    return std::clamp(fraction, 0.0, kMostShown);
}

double ReportedWork(const ProverReport& report) {
    if (report.checking)
        return kWayDownShare + kCurvesShare;
    const double top = report.bits;
    if (!(top > kBottomBits))
        return 0;
    const double at = std::clamp(static_cast<double>(report.levelBits), kBottomBits, top);
    double curves = 0;
    if (report.levels > 0) {
        // The curves are built from the top down; none can be below the way down.
        const double shed = (top - at) / report.levels;
        curves = LevelsShare(top, std::max(top - report.curves * shed, at));
    }
    return kWayDownShare * LevelsShare(top, at) + kCurvesShare * curves;
}

void ProofProgress::Reported(double elapsed, const ProverReport& report) {
    // The prover tells its state again where it has not changed for a while: the pace is the
    // work's since it last changed.
    const double work = ReportedWork(report);
    if (heard_ && work == work_)
        return;
    // The first level's end, somewhere since the last report: what the bar showed then stands,
    // and the rest of the bar is the rest of the work, at its own pace.
    if (work > 0 && !(work_ > 0)) {
        base_ = shown_;
        baseAt_ = heard_ ? heardAt_ : 0;
    }
    heard_ = true;
    heardAt_ = elapsed;
    work_ = work;
}

double ProofProgress::Shown(double elapsed) {
    const double since = std::max(elapsed - shownAt_, 0.0);
    shownAt_ = elapsed;
    if (!heard_) {
        shown_ = std::max(shown_, EstimatedFraction(elapsed, estimate_));
        return shown_;
    }
    if (!(work_ > 0)) {
        shown_ = std::max(shown_, FirstLevelFraction(elapsed, estimate_));
        return shown_;
    }
    const double pace = heardAt_ > baseAt_ ? work_ / (heardAt_ - baseAt_) : 0;
    const double left = 1 - work_;
    const double foreseen = std::min(
        base_ +
            (1 - base_) * (1 - left * std::exp(-pace * std::max(elapsed - heardAt_, 0.0) / left)),
        kMostShown);
    const double ease = std::min(kEaseSeconds, kEaseShare * elapsed);
    if (foreseen > shown_)
        shown_ += ease > 0 ? (foreseen - shown_) * std::min(since / ease, 1.0) : foreseen - shown_;
    return shown_;
}

namespace {

std::mutex heardMutex;
ProverHeard proverHeard;

ProverHeard Heard() {
    std::lock_guard lock(heardMutex);
    return proverHeard;
}

ProofOutcome Outcome(ProverAnswer answer) {
    switch (answer) {
    case ProverAnswer::Prime:
        return ProofOutcome::Proven;
    case ProverAnswer::Composite:
        return ProofOutcome::Composite;
    case ProverAnswer::Unknown:
        break;
    }
    return ProofOutcome::Unknown;
}

// One prover's run on `digits`, its progress told as `progress`; nullopt where it ended without
// an answer: it could not start, was killed, crashed, or wrote no answer or what no prover
// writes.
std::optional<ProofOutcome> RunProver(const std::filesystem::path& program,
                                      const std::string& digits, const ProverOptions& options,
                                      double estimate, std::stop_token stop,
                                      const ProgressFn& progress) {
    const auto started = std::chrono::steady_clock::now();
    ProverProcess process(program, digits, options);
    const ProverHeard heard = Heard();
    ProofProgress shown(estimate);
    std::uint64_t reports = 0;
    for (;;) {
        switch (process.Wait(kWatchInterval)) {
        case ProverProcess::State::Running:
            break;
        case ProverProcess::State::Failed:
            return std::nullopt;
        case ProverProcess::State::Answered:
            if (const auto answer = ReadAnswer(process.answer()))
                return Outcome(*answer);
            return std::nullopt;
        }
        // Leaving ends the prover.
        if (stop.stop_requested())
            return ProofOutcome::Stopped;
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
        if (process.output().reports() != reports) {
            if (reports == 0 && heard)
                heard(process.id());
            reports = process.output().reports();
            shown.Reported(elapsed.count(), *process.output().report());
        }
        if (progress)
            progress(shown.Shown(elapsed.count()));
    }
}

} // namespace

void SetProverHeard(ProverHeard heard) {
    std::lock_guard lock(heardMutex);
    proverHeard = std::move(heard);
}

ProofOutcome ProvePrime(const mpz_class& n, std::stop_token stop, const ProgressFn& progress) {
    const std::filesystem::path program = Prover();
    if (program.empty())
        return ProofOutcome::Unknown;
    if (stop.stop_requested())
        return ProofOutcome::Stopped;
    const std::string digits = n.get_str(10);
    const double estimate = EstimatedProofSeconds(digits.size());
    double shown = 0;
    const ProgressFn first = [&](double done) {
        shown = done;
        if (progress)
            progress(done);
    };
    if (const auto outcome = RunProver(program, digits, {}, estimate, stop, first))
        return *outcome;
    if (stop.stop_requested())
        return ProofOutcome::Stopped;
    // A prover that ended without an answer was killed, crashed or ran out of memory. One more
    // try, on one thread, which needs the least memory; the bar goes on from where it stood
    // over what is left of it.
    const ProgressFn again = [&](double done) {
        if (progress)
            progress(shown + (1 - shown) * done);
    };
    ProverOptions oneThread;
    oneThread.threads = 1;
    return RunProver(program, digits, oneThread, kOneThreadSlowdown * estimate, stop, again)
        .value_or(ProofOutcome::Unknown);
}

} // namespace zintrova
