#pragma once

#include "arithmetic/proof/prover/proof.hpp"

#include <flint/fmpz.h>

namespace zintrova::prover {

// The whole proof of n: the small cases, small factors, the n - 1 and n + 1 shortcuts, and else
// the Jacobi-sum test.
Proof Prove(const fmpz_t n);

} // namespace zintrova::prover
