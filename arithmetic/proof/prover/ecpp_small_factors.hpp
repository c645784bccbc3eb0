#pragma once
// The small factors of many candidate orders at once: the product of the primes below a bound,
// reduced mod the product of the candidates and then down a tree to each one (Bernstein's
// remainder tree), instead of a division by every prime for every candidate.

#include <cstddef>
#include <functional>
#include <gmpxx.h>
#include <vector>

namespace zintrova::prover {

/// The primes below 2^bits in `runs` runs of consecutive primes, each about as long in bits,
/// each run's primes multiplied together; computed once for each bits (at most kMostPrimeBits,
/// 24: more is taken as that) and runs. The runs let threads share the product's reduction mod
/// the candidates', whose cost grows with the product's length: one thread a run does the work
/// of one thread in all, where a thread a share of the candidates reduced the whole product each.
const std::vector<mpz_class>& PrimeProducts(unsigned bits, unsigned runs);

/// The product tree over candidate orders ms: [0] the leaves, each later row the products of
/// pairs. Built once and shared by the threads that go down it.
using ProductTree = std::vector<std::vector<mpz_class>>;
ProductTree ProductTreeOf(const std::vector<mpz_class>& ms);

/// piece(i) for every i below count, on whatever threads the caller shares its work with;
/// returns once every piece has.
using Sharing =
    std::function<void(std::size_t count, const std::function<void(std::size_t)>& piece)>;

/// For each m of the tree's leaves, its part made of the primes that divide the product of
/// `runs` (to their full powers in m). The runs are reduced mod the root a piece each, and
/// their remainders multiplied, so that the tree is gone down once, each row's nodes shared:
/// a thread a run down the whole tree went down it as many times over.
std::vector<mpz_class> SmoothParts(const ProductTree& tree, const std::vector<mpz_class>& runs,
                                   const Sharing& share);

} // namespace zintrova::prover
