#pragma once
// The elliptic-curve proof's way down (Atkin and Morain): from n, a discriminant D for which
// 4n = u^2 + |D| v^2, so that a curve with complex multiplication by D has m = n + 1 - t points
// for t among u and its relatives; m a small part s times a probable prime q big enough for the
// theorem; then the same for q, down to a q below 2^64. A level that finds nothing sends the
// search back to the level above, which takes its next candidate; the first level, with none
// above, goes on past the table to larger discriminants and class numbers until it finds one.

#include "arithmetic/proof/prover/ecpp_discriminants.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <gmpxx.h>
#include <vector>

namespace zintrova::prover {

/// One level as the way down settled it; the way up finds its curve.
struct EcppStep {
    mpz_class n;
    std::int64_t d;
    mpz_class t; // m = n + 1 - t
    mpz_class s;
    mpz_class q; // m / s
    // Square roots mod n of d's prime discriminants, in PrimeDiscriminants' order, as the way
    // down found them: the way up needs them again for the class polynomial's factor. Empty
    // where they are to be found again.
    std::vector<mpz_class> roots;
};

struct DescentLimits {
    // The first this many of the table; the first level goes on past them to the rounds of
    // MoreDiscriminants.
    std::size_t discriminants = SIZE_MAX;
    std::size_t levels = 100000; // levels entered in all, backtracking included
};

struct Descent {
    std::vector<EcppStep> steps; // from n down; empty where the search failed (n not prime)
    std::size_t backtracks = 0;
};

/// The way down from the probable prime n > 2^64, each level's work shared by `threads`.
/// `settled` hears of each level as it is chosen (a later backtrack may replace it); `stop`
/// ends the search early, as a failure.
Descent Descend(const mpz_class& n, const std::vector<Discriminant>& table,
                const DescentLimits& limits, unsigned threads,
                const std::function<void(const EcppStep&)>& settled, const std::atomic<bool>& stop);

} // namespace zintrova::prover
