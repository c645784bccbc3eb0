#pragma once

#include <flint/fmpz.h>

namespace zintrova::prover {

// What a proof found: proven prime, proven composite, or neither.
enum class Proof { Proven, Composite, Unknown };

// The whole proof of n: the small cases, small factors, the n - 1 and n + 1 shortcuts, and else
// the Jacobi-sum test.
Proof Prove(const fmpz_t n);

} // namespace zintrova::prover
