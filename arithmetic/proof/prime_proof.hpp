#pragma once

#include "arithmetic/progress.hpp"

#include <cstddef>
#include <filesystem>
#include <gmpxx.h>
#include <stop_token>

namespace zintrova {

/// What a primality proof found. Unknown: no proof could be had (no prover, or it failed), so the
/// probable-prime verdict stands.
enum class ProofOutcome { Proven, Composite, Unknown, Stopped };

/// Longest number, in decimal digits, that is proven after it passes the probable-prime test. A
/// random prime of this length takes the prover about half a minute on our build machine's two
/// cores, one of 800 digits about 11 s and one of 500 digits 2 s; the window shows the proof's
/// progress and Cancel ends it at once.
inline constexpr std::size_t kMaxProofDigits = 1000;

/// The prover program that ProvePrime starts; empty, the default, means none, and every proof is
/// Unknown.
void UseProver(std::filesystem::path program);
std::filesystem::path Prover();

/// Proves n prime or composite in a process of the prover's own, which a stop ends at once.
/// Progress is an estimate from n's length, since the prover tells nothing of its work; it is
/// never 1 while the proof goes on.
ProofOutcome ProvePrime(const mpz_class& n, std::stop_token stop, const ProgressFn& progress);

/// Seconds that a proof of a random prime of this many digits takes on our build machine.
double EstimatedProofSeconds(std::size_t digits);

/// The fraction shown after `elapsed` of a piece of work estimated to take `estimate`: the time's
/// share while the estimate holds, then closing in on 1 without reaching it.
double EstimatedFraction(double elapsed, double estimate);

} // namespace zintrova
