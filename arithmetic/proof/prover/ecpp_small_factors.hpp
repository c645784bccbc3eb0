#pragma once
// The small factors of many candidate orders at once: the product of the primes below a bound,
// reduced mod the product of the candidates and then down a tree to each one (Bernstein's
// remainder tree), instead of a division by every prime for every candidate.

#include <gmpxx.h>
#include <vector>

namespace zintrova::prover {

/// The primes below 2^bits in `runs` runs of consecutive primes, each about as long in bits,
/// each run's primes multiplied together; computed once for each bits (at most kMostPrimeBits,
/// 24: more is taken as that) and runs. The runs let threads share one reduction: its cost grows
/// with the product's length, so that one thread a run does the work of one thread in all where
/// a thread a share of the candidates reduced the whole product each.
const std::vector<mpz_class>& PrimeProducts(unsigned bits, unsigned runs);

/// The product tree over candidate orders ms: [0] the leaves, each later row the products of
/// pairs. Built once and shared by the threads that reduce the runs of primes down it.
using ProductTree = std::vector<std::vector<mpz_class>>;
ProductTree ProductTreeOf(const std::vector<mpz_class>& ms);

/// For each m of the tree's leaves, its part made of the primes that divide `primes` (to their
/// full powers in m).
std::vector<mpz_class> SmoothParts(const ProductTree& tree, const mpz_class& primes);

} // namespace zintrova::prover
