#pragma once
// Roots of cubics and quartics mod a probable prime n by radicals, where they split into
// distinct linear factors mod n: Cardano's formula and Ferrari's, a square root and a cube root or
// two, where a split by exponentiation mod the polynomial costs some fifteen square roots. Any
// answer is to be checked: where n is not prime these may give a wrong one or fail.

#include "arithmetic/proof/prover/ecpp_modular.hpp"

#include <gmpxx.h>
#include <vector>

namespace zintrova::prover {

/// A root mod n of the monic cubic or quartic with these coefficients mod n, from the constant
/// term up; false where none was found.
bool SmallDegreeRoot(const std::vector<mpz_class>& coefficients, const mpz_class& n,
                     const SquareRoots& squareRoots, mpz_class& root);

} // namespace zintrova::prover
