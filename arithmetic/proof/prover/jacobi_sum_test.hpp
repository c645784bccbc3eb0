#pragma once
// The Jacobi-sum test of Adleman, Pomerance, Rumely, Cohen and Lenstra (APR-CL, Cohen's "A
// Course in Computational Algebraic Number Theory", algorithm 9.1.28), built from FLINT's own
// parts. FLINT runs the test's checks one after another; they are independent, so here every
// core takes checks from one list, and the final trial division is shared as well.

#include "arithmetic/proof/prover/proof.hpp"

#include <flint/fmpz.h>

namespace zintrova::prover {

Proof JacobiSumTest(const fmpz_t n);

} // namespace zintrova::prover
