#pragma once
// Hilbert's class polynomial H_D(x) = prod (x - j(tau)) over the reduced forms (a, b, c) of
// discriminant D, tau = (-b + sqrt(D)) / 2a: its roots mod N are the j-invariants of the curves
// with complex multiplication by the order of discriminant D. The j values are computed with
// MPFR from Dedekind's eta function, at a precision that the product's coefficients need, and
// the product is rounded to integers.

#include <cstdint>
#include <flint/fmpz_poly.h>
#include <gmpxx.h>
#include <vector>

namespace zintrova::prover {

/// H_D into `h`; false where the rounding was not clear even at a raised precision.
bool HilbertClassPolynomial(fmpz_poly_t h, std::int64_t d);

/// One factor of H_D over the genus field, of degree h / 2^(t-1) for D's t prime
/// discriminants p_i*: the product of (x - j) over one genus of forms. Its coefficients lie in
/// the real genus field, whose basis is e_S = prod over i in S of sqrt(p_i*) for the subsets S
/// with prod p_i* > 0; coefficients[k][s] is 2^(t-1) times coefficient k's part on
/// e_{subsets[s]}, an integer, from the constant term up. Mod N, with r_i^2 = p_i* for any
/// choice of the r_i, sum over s of coefficients[k][s] prod r_i / 2^(t-1) is a factor of H_D.
struct GenusFactor {
    std::vector<unsigned> subsets; // bit i for primes[i]
    std::vector<std::vector<mpz_class>> coefficients;
};

/// The factor for D, whose prime discriminants are `primes`; false where D has one genus
/// (t = 1) or the rounding was not clear even at a raised precision.
bool GenusClassFactor(GenusFactor& factor, std::int64_t d, const std::vector<int>& primes);

/// The factor mod n, with roots[i]^2 = primes[i] mod n, into h (coefficients in [0, n));
/// false where 2 has no inverse mod n.
bool GenusFactorMod(fmpz_poly_t h, const GenusFactor& factor, const std::vector<mpz_class>& roots,
                    const mpz_class& n);

} // namespace zintrova::prover
