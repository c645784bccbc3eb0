#pragma once
// The shortcuts for numbers whose neighbours factor: Pocklington's n - 1 theorem and Morrison's n +
// 1 theorem, which prove at once a number whose n - 1 or n + 1 factors far enough over the small
// primes (k 2^1600 + 1, 2^521 - 1).

#include "arithmetic/proof/prover/proof.hpp"

#include <flint/flint.h>
#include <flint/fmpz.h>
#include <vector>

namespace zintrova::prover {

// The primes below `limit` that divide n - 1 (into minus) and n + 1 (into plus); Composite if
// one divides n itself.
Proof NeighbourFactors(const fmpz_t n, ulong limit, std::vector<ulong>& minus,
                       std::vector<ulong>& plus);

// Pocklington's theorem (n - 1 factored past the square root of n) or Morrison's (n + 1 factored
// past the square root of n, plus 1). Unknown where neither has enough of its factors.
Proof NeighbourTheorems(const fmpz_t n, const std::vector<ulong>& minus, std::vector<ulong>& plus);

} // namespace zintrova::prover
