#pragma once
// The elliptic-curve proof's way up, one level at a time and each on its own: a root j of
// Hilbert's class polynomial of D mod n, the curve of invariant j or the twist of it that has
// the step's m points, and a point P on it with s P of order q.

#include "arithmetic/proof/prover/ecpp_search.hpp"

#include <gmpxx.h>

namespace zintrova::prover {

struct EcppCurve {
    mpz_class a4;
    mpz_class x;
    mpz_class y;
    int multiples = 0; // the multiples of points tried, the last of them this one's
};

/// The curve and point for the step; false where none was found (n is then not prime, or the
/// class polynomial was not had).
bool FindCurve(const EcppStep& step, EcppCurve& curve);

} // namespace zintrova::prover
