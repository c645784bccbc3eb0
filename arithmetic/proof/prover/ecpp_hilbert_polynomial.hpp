#pragma once
// Hilbert's class polynomial H_D(x) = prod (x - j(tau)) over the reduced forms (a, b, c) of
// discriminant D, tau = (-b + sqrt(D)) / 2a: its roots mod N are the j-invariants of the curves
// with complex multiplication by the order of discriminant D. The j values are computed with
// MPFR from Dedekind's eta function, at a precision that the product's coefficients need, and
// the product is rounded to integers.

#include "arithmetic/proof/prover/ecpp_forms.hpp"

#include <cstdint>
#include <gmpxx.h>
#include <vector>

namespace zintrova::prover {

class Real; // mpfr_values.hpp, for the genus factor, which includes it

/// H_D's coefficients, from the constant term up; false where the rounding was not clear even
/// at a raised precision.
bool HilbertClassPolynomial(std::vector<mpz_class>& h, std::int64_t d);

/// The bits that the coefficients of H_D, whose forms these are, need.
double HilbertPrecision(const std::vector<Form>& forms, std::int64_t d);

/// For each group of D's forms, prod (x - j) over its forms, from the constant term up, at
/// `bits`. A group holds the form (a, -b) of each of its forms (a, b) whose root is not real.
std::vector<std::vector<Real>> JProducts(const std::vector<std::vector<Form>>& groups,
                                         std::int64_t d, long bits);

/// The integer nearest x, into z; false where x is far from every integer, as a root's error
/// shows.
bool NearestInteger(mpz_class& z, const Real& x);

} // namespace zintrova::prover
