#pragma once
// One factor of Hilbert's class polynomial H_D over the genus field, of degree h / 2^(t-1) for
// D's t prime discriminants p_i*: the product of (x - j) over one genus of forms. Its
// coefficients lie in the real genus field, whose basis is e_S = prod over i in S of sqrt(p_i*)
// for the subsets S with prod p_i* > 0. Mod N, with r_i^2 = p_i* for any choice of the r_i, the
// factor's value is a factor of H_D mod N: a root of it costs a root of a polynomial of
// degree h / 2^(t-1), not h.

#include <cstdint>
#include <gmpxx.h>
#include <vector>

namespace zintrova::prover {

/// coefficients[k][s] is 2^(t-1) times coefficient k's part on e_{subsets[s]}, an integer, from
/// the constant term up.
struct GenusFactor {
    std::vector<unsigned> subsets; // bit i for primes[i]
    std::vector<std::vector<mpz_class>> coefficients;
};

/// The factor for D, whose prime discriminants are `primes`; false where D has one genus
/// (t = 1) or the rounding was not clear even at a raised precision.
bool GenusClassFactor(GenusFactor& factor, std::int64_t d, const std::vector<int>& primes);

/// The factor mod n, with roots[i]^2 = primes[i] mod n: sum over s of coefficients[k][s]
/// prod r_i / 2^(t-1), from the constant term up, in [0, n); false where 2 has no inverse mod n.
bool GenusFactorMod(std::vector<mpz_class>& h, const GenusFactor& factor,
                    const std::vector<mpz_class>& roots, const mpz_class& n);

} // namespace zintrova::prover
