#pragma once
// A root mod a probable prime n of a polynomial that splits into distinct linear factors mod n,
// as a class polynomial does mod n where the curve order is the one sought.

#include <gmpxx.h>
#include <vector>

namespace zintrova::prover {

/// A root mod n of the polynomial with these coefficients (from the constant term up, monic,
/// any integers); false where none was found, as where n is not prime. `random` draws the
/// splits.
bool PolynomialRoot(const std::vector<mpz_class>& coefficients, const mpz_class& n,
                    gmp_randclass& random, mpz_class& root);

} // namespace zintrova::prover
