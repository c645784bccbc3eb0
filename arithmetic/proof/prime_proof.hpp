#pragma once

#include "arithmetic/progress.hpp"
#include "arithmetic/proof/prover_output.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <gmpxx.h>
#include <stop_token>

namespace zintrova {

/// What a primality proof found. Unknown: no proof could be had (no prover, a prover that answered
/// "unknown", or one that failed twice), so the probable-prime verdict stands.
enum class ProofOutcome { Proven, Composite, Unknown, Stopped };

/// Longest number, in decimal digits, that is proven after it passes the probable-prime test. A
/// random prime of this length takes the prover about half a minute on our build machine's two
/// cores, one of 800 digits about 11 s and one of 500 digits 2 s; the window shows the proof's
/// progress and Cancel ends it at once.
inline constexpr std::size_t kMaxProofDigits = 1100;

/// The prover program that ProvePrime starts; empty, the default, means none, and every proof is
/// Unknown.
void UseProver(std::filesystem::path program);
std::filesystem::path Prover();

/// Proves n prime or composite in a process of the prover's own, which a stop ends at once. A
/// prover that ends without an answer (killed, crashed, out of memory) is started once more, on
/// one thread; a stop is no failure and is not tried again. Progress follows the work that the
/// prover reports in its elliptic-curve proof, and is an estimate from n's length where it
/// reports nothing (the Jacobi-sum test, and the shortcuts); it never goes back, and is never 1
/// while the proof goes on.
ProofOutcome ProvePrime(const mpz_class& n, std::stop_token stop, const ProgressFn& progress);

/// A seam for tests: called on the proof's thread with a prover's process id once its first
/// progress line has been read, while it still runs. Empty, the default, for none.
using ProverHeard = std::function<void(std::int64_t id)>;
void SetProverHeard(ProverHeard heard);

/// Seconds that a proof of a random prime of this many digits takes on our build machine.
double EstimatedProofSeconds(std::size_t digits);

/// The fraction shown after `elapsed` of a piece of work estimated to take `estimate`: the time's
/// share while the estimate holds, then closing in on 1 without reaching it.
double EstimatedFraction(double elapsed, double estimate);

/// The share of an elliptic-curve proof's work done at the state that `report` tells: 0 at its
/// start; once every curve is built and the check runs, all but the check's small share.
double ReportedWork(const ProverReport& report);

/// The fraction shown during a proof, from the time estimate until the prover reports some work
/// done (through a first level however long, ever slower and never at the end), then from the
/// work it reports over the rest of the bar, carried on between reports at the pace of the work
/// so far and closing in on 1 without reaching it. It never goes back, when a report tells less
/// work done than shown (a backtrack of the way down), nor jumps forward, when a report tells
/// more.
class ProofProgress {
  public:
    explicit ProofProgress(double estimatedSeconds) : estimate_(estimatedSeconds) {}
    /// The prover's latest report, heard `elapsed` seconds into the proof.
    void Reported(double elapsed, const ProverReport& report);
    /// The fraction to show `elapsed` seconds into the proof; asked at times that do not go back.
    double Shown(double elapsed);

  private:
    double estimate_;
    bool heard_ = false;
    double heardAt_ = 0;
    double work_ = 0;   // the reported work
    double base_ = 0;   // the fraction shown when the first level ended
    double baseAt_ = 0; // and the time of the last report before, which told no work
    double shown_ = 0;
    double shownAt_ = 0;
};

} // namespace zintrova
