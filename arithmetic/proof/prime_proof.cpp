#include "arithmetic/proof/prime_proof.hpp"

#include "arithmetic/proof/prover_process.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <utility>

namespace zintrova {

namespace {

// A stop is seen within this time, and the estimate's progress is told as often.
constexpr std::chrono::milliseconds kWatchInterval{20};

// Fitted to the prover's times for random primes of 300 to 1,000 digits on our build machine, on
// its two cores (bench/compare_proof.py and the prover alone): 0.38 s at 300 digits, 2 s at 500,
// 11 s at 800 and 28 s at 1,000, growing about as the length to the power 3.5.
constexpr double kSecondsAt100Digits = 0.009;
constexpr double kGrowth = 3.5;
// While the estimate holds the bar shows the time's share; past this share it closes in on 1.
constexpr double kLinearUpTo = 0.8;
// A bar of a thousand steps never rounds this up to full.
constexpr double kMostShown = 0.995;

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

ProofOutcome ProvePrime(const mpz_class& n, std::stop_token stop, const ProgressFn& progress) {
    const std::filesystem::path program = Prover();
    if (program.empty())
        return ProofOutcome::Unknown;
    if (stop.stop_requested())
        return ProofOutcome::Stopped;
    const std::string digits = n.get_str(10);
    const double estimate = EstimatedProofSeconds(digits.size());
    const auto started = std::chrono::steady_clock::now();
    ProverProcess process(program, digits);
    for (;;) {
        switch (process.Wait(kWatchInterval)) {
        case ProverProcess::State::Running:
            break;
        case ProverProcess::State::Failed:
            return ProofOutcome::Unknown;
        case ProverProcess::State::Answered:
            if (process.answer() == "prime")
                return ProofOutcome::Proven;
            if (process.answer() == "composite")
                return ProofOutcome::Composite;
            return ProofOutcome::Unknown;
        }
        // Leaving ends the prover.
        if (stop.stop_requested())
            return ProofOutcome::Stopped;
        if (progress) {
            const std::chrono::duration<double> elapsed =
                std::chrono::steady_clock::now() - started;
            progress(EstimatedFraction(elapsed.count(), estimate));
        }
    }
}

} // namespace zintrova
