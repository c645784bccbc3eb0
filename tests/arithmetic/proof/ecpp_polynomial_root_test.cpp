// Roots mod n of class polynomials that split mod n: of degree 1, 2 and more, whole and over the
// genus field.

#include "arithmetic/proof/prover/ecpp_discriminants.hpp"
#include "arithmetic/proof/prover/ecpp_genus_factor.hpp"
#include "arithmetic/proof/prover/ecpp_hilbert_polynomial.hpp"
#include "arithmetic/proof/prover/ecpp_modular.hpp"
#include "arithmetic/proof/prover/ecpp_polynomial_root.hpp"
#include "tests/support/cm_prime.hpp"

#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace zintrova::test {
namespace {

mpz_class ValueAt(const std::vector<mpz_class>& coefficients, const mpz_class& x,
                  const mpz_class& n) {
    mpz_class value = 0;
    for (std::size_t k = coefficients.size(); k-- > 0;)
        value = (value * x + coefficients[k]) % n;
    return (value + n) % n;
}

TEST(EcppPolynomialRoot, FindsARootOfEachClassPolynomial) {
    // h = 1, 2, 3, 7, 20 and 21.
    for (const std::int64_t d : {-7, -15, -23, -71, -3907, -11111}) {
        SCOPED_TRACE(d);
        const mpz_class n = PrimeOfForm(d);
        std::vector<mpz_class> h;
        ASSERT_TRUE(prover::HilbertClassPolynomial(h, d));
        std::set<mpz_class> roots;
        // Other draws, other roots of the same polynomial.
        for (unsigned long seed = 0; seed < 4; ++seed) {
            gmp_randclass random(gmp_randinit_default);
            random.seed(seed);
            mpz_class root;
            ASSERT_TRUE(prover::PolynomialRoot(h, n, random, root));
            EXPECT_TRUE(root >= 0 && root < n);
            EXPECT_EQ(ValueAt(h, root, n), 0) << root;
            roots.insert(root);
        }
        if (h.size() > 3) {
            EXPECT_GT(roots.size(), 1u);
        }
    }
}

TEST(EcppPolynomialRoot, FindsARootOfAFactorOverTheGenusField) {
    for (const std::int64_t d : {-5460, -17556}) {
        SCOPED_TRACE(d);
        const std::vector<int> primes = prover::PrimeDiscriminants(static_cast<int>(-d));
        const mpz_class n = PrimeOfForm(d);
        prover::GenusFactor factor;
        ASSERT_TRUE(prover::GenusClassFactor(factor, d, primes));
        std::vector<mpz_class> roots(primes.size());
        for (std::size_t i = 0; i < primes.size(); ++i)
            ASSERT_TRUE(prover::SquareRootMod(roots[i], mpz_class(primes[i]), n));
        std::vector<mpz_class> g;
        ASSERT_TRUE(prover::GenusFactorMod(g, factor, roots, n));
        std::vector<mpz_class> h;
        ASSERT_TRUE(prover::HilbertClassPolynomial(h, d));
        gmp_randclass random(gmp_randinit_default);
        mpz_class root;
        ASSERT_TRUE(prover::PolynomialRoot(g, n, random, root));
        EXPECT_EQ(ValueAt(g, root, n), 0);
        EXPECT_EQ(ValueAt(h, root, n), 0);
    }
}

} // namespace
} // namespace zintrova::test
