/*
 * Computes one genus's factor of the class polynomial as integers over a basis of square roots,
 * then maps it into the integers mod n. The first stage groups the forms by genus, multiplies out
 * each group in real arithmetic and combines the products by characters, so that each combination
 * should round to an integer; it retries at higher precision where one does not. The second stage
 * needs only those integers and the primes' roots mod n, so one factor serves for different n.
 */
#include "arithmetic/proof/prover/ecpp_genus_factor.hpp"

#include "arithmetic/proof/prover/ecpp_forms.hpp"
#include "arithmetic/proof/prover/ecpp_hilbert_polynomial.hpp"
#include "arithmetic/proof/prover/mpfr_values.hpp"

#include <bit>
#include <map>

namespace zintrova::prover {
namespace {

// e_S, with sqrt(p*) = i sqrt|p| for p* < 0: (-1)^(negative / 2) sqrt(P_S); false where e_S is
// not real.
bool Basis(Real& e, unsigned subset, const std::vector<int>& primes) {
    long product = 1;
    int negative = 0;
    for (std::size_t i = 0; i < primes.size(); ++i)
        if ((subset >> i & 1) != 0) {
            product *= primes[i];
            negative += primes[i] < 0 ? 1 : 0;
        }
    if (product < 0)
        return false;
    mpfr_sqrt_ui(e, static_cast<unsigned long>(product), MPFR_RNDN);
    // i^2 = -1 and i^4 = 1: for {-4, -3} the product is 12 and e_S = 2i * i sqrt(3) = -sqrt(12).
    if (negative % 4 == 2)
        mpfr_neg(e, e, MPFR_RNDN);
    return true;
}

// The principal genus's coefficient c = sum over S of a_S e_S, and the genus g's conjugate of it
// sum a_S chi_S(g) e_S; so a_S = sum over g of chi_S(g) c_g / (2^(t-1) e_S).
bool Split(GenusFactor& factor, const std::vector<Form>& forms, std::int64_t d,
           const std::vector<int>& primes, mpfr_prec_t bits) {
    const std::size_t t = primes.size();
    const std::size_t genera = std::size_t{1} << (t - 1);
    std::map<unsigned, std::vector<Form>> members;
    // (a, b) and (a, -b) represent the same numbers and so land in one group, which JProducts
    // relies on when it skips b < 0.
    for (const Form& form : forms)
        members[Genus(form, d, primes)].push_back(form);
    const std::size_t degree = forms.size() / genera;
    if (members.size() != genera || forms.size() % genera != 0)
        return false;
    std::vector<unsigned> keys;
    std::vector<std::vector<Form>> groups;
    for (auto& [genus, some] : members) {
        if (some.size() != degree)
            return false;
        // keys and groups grow in step, so products[g] below belongs to keys[g].
        keys.push_back(genus);
        groups.push_back(std::move(some));
    }
    const std::vector<std::vector<Real>> products = JProducts(groups, d, bits);
    factor.subsets.clear();
    factor.coefficients.assign(degree + 1, {});
    Real sum(bits);
    Real e(bits);
    mpz_class z;
    bool clear = true;
    for (unsigned subset = 0; subset < (1u << t) && clear; ++subset) {
        if (!Basis(e, subset, primes))
            continue;
        factor.subsets.push_back(subset);
        for (std::size_t k = 0; k <= degree && clear; ++k) {
            mpfr_set_ui(sum, 0, MPFR_RNDN);
            for (std::size_t g = 0; g < products.size(); ++g) {
                // chi_S(g) is the product of the characters in S, so an odd count of shared bits
                // means -1. For d = -15 the masks are 0 and 3 and the subsets 0 and 2; the leading
                // coefficients 1 and 1 give 1 + 1 = 2 and 1 - 1 = 0.
                const bool minus = (std::popcount(keys[g] & subset) % 2) != 0;
                (minus ? mpfr_sub : mpfr_add)(sum, sum, products[g][k], MPFR_RNDN);
            }
            mpfr_div(sum, sum, e, MPFR_RNDN);
            clear = NearestInteger(z, sum);
            factor.coefficients[k].push_back(z);
        }
    }
    return clear;
}

} // namespace

bool GenusClassFactor(GenusFactor& factor, std::int64_t d, const std::vector<int>& primes) {
    if (primes.size() < 2 || primes.size() > 16)
        return false;
    const std::vector<Form> forms = ReducedForms(d);
    // Summing over 2^(t-1) genera can add t - 1 bits to the size of a coefficient.
    double bits = HilbertPrecision(forms, d) + static_cast<double>(primes.size());
    for (int attempt = 0; attempt < 3; ++attempt, bits *= 1.5)
        if (Split(factor, forms, d, primes, static_cast<mpfr_prec_t>(bits)))
            return true;
    return false;
}

bool GenusFactorMod(std::vector<mpz_class>& h, const GenusFactor& factor,
                    const std::vector<mpz_class>& roots, const mpz_class& n) {
    std::vector<mpz_class> basis; // e_S mod n
    for (unsigned subset : factor.subsets) {
        mpz_class e = 1;
        // Bit i stands for primes[i], so roots must keep the order of the primes.
        for (std::size_t i = 0; i < roots.size(); ++i)
            if ((subset >> i & 1) != 0)
                e = e * roots[i] % n;
        basis.push_back(e);
    }
    mpz_class scale = mpz_class(1) << (roots.size() - 1);
    if (mpz_invert(scale.get_mpz_t(), scale.get_mpz_t(), n.get_mpz_t()) == 0)
        return false;
    h.assign(factor.coefficients.size(), 0);
    for (std::size_t k = 0; k < factor.coefficients.size(); ++k) {
        mpz_class sum = 0;
        for (std::size_t s = 0; s < basis.size(); ++s)
            sum += factor.coefficients[k][s] * basis[s];
        // % takes the sign of sum, so n is added before the second reduction: -7 mod 5 goes to -2,
        // then 3.
        h[k] = (sum % n + n) % n * scale % n;
    }
    return true;
}

} // namespace zintrova::prover
