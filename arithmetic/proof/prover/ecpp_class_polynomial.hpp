#pragma once
// Hilbert's class polynomial H_D(x) = prod (x - j(tau)) over the reduced forms (a, b, c) of
// discriminant D, tau = (-b + sqrt(D)) / 2a: its roots mod N are the j-invariants of the curves
// with complex multiplication by the order of discriminant D. The j values are computed with
// MPFR from Dedekind's eta function, at a precision that the product's coefficients need, and
// the product is rounded to integers.

#include <cstdint>
#include <flint/fmpz_poly.h>

namespace zintrova::prover {

/// H_D into `h`; false where the rounding was not clear even at a raised precision.
bool HilbertClassPolynomial(fmpz_poly_t h, std::int64_t d);

} // namespace zintrova::prover
