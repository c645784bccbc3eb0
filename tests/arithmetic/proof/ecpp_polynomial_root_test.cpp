// Roots mod n of class polynomials that split mod n: of degree 1, 2 and more, whole and over the
// genus field.

#include "arithmetic/proof/prover/ecpp_cube_roots.hpp"
#include "arithmetic/proof/prover/ecpp_discriminants.hpp"
#include "arithmetic/proof/prover/ecpp_genus_factor.hpp"
#include "arithmetic/proof/prover/ecpp_hilbert_polynomial.hpp"
#include "arithmetic/proof/prover/ecpp_modular.hpp"
#include "arithmetic/proof/prover/ecpp_polynomial_root.hpp"
#include "arithmetic/proof/prover/ecpp_small_degree_roots.hpp"
#include "arithmetic/proof/prover/ecpp_unity_split.hpp"
#include "arithmetic/proof/prover/flint_polynomial.hpp"
#include "tests/support/cm_prime.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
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
        // Past degree 4 the draws choose the splits; a cubic's or a quartic's root by radicals
        // is the same for all.
        if (h.size() > 5) {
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

// A prime n = (u^2 + |d| v^2) / 4 of about `bits` bits for each residue mod 27 asked for, where
// the class polynomial of d splits into linear factors.
std::map<unsigned long, mpz_class> PrimesOfForm(std::int64_t d, unsigned bits,
                                                const std::vector<unsigned long>& residues) {
    std::map<unsigned long, mpz_class> primes;
    const mpz_class start = mpz_class(1) << (bits / 2);
    // v a multiple of 3 where 3 divides neither D nor u^2 + |D| v^2 but n = 2 mod 3 otherwise
    for (mpz_class u = start; u < start + 100000 && primes.size() < residues.size(); ++u)
        for (long v = 1; v <= 24; ++v) {
            const mpz_class four = u * u - d * v * v;
            const mpz_class n = four / 4;
            const unsigned long residue = mpz_fdiv_ui(n.get_mpz_t(), 27);
            if (mpz_divisible_ui_p(four.get_mpz_t(), 4) != 0 &&
                std::find(residues.begin(), residues.end(), residue) != residues.end() &&
                primes.count(residue) == 0 && mpz_probab_prime_p(n.get_mpz_t(), 30) != 0)
                primes[residue] = n;
        }
    return primes;
}

// The class polynomial's factor mod n that the prover roots: H_D, or its factor over the genus
// field where D has more than one prime discriminant.
std::vector<mpz_class> ClassFactorMod(std::int64_t d, const mpz_class& n) {
    const std::vector<int> primes = prover::PrimeDiscriminants(static_cast<int>(-d));
    std::vector<mpz_class> h;
    if (primes.size() == 1) {
        EXPECT_TRUE(prover::HilbertClassPolynomial(h, d));
        for (mpz_class& c : h)
            c = (c % n + n) % n;
        return h;
    }
    prover::GenusFactor factor;
    EXPECT_TRUE(prover::GenusClassFactor(factor, d, primes));
    std::vector<mpz_class> roots(primes.size());
    for (std::size_t i = 0; i < primes.size(); ++i)
        EXPECT_TRUE(prover::SquareRootMod(roots[i], mpz_class(primes[i]), n));
    EXPECT_TRUE(prover::GenusFactorMod(h, factor, roots, n));
    return h;
}

// n mod 27: 1 mod 3 with 3, 9 and 27 dividing n - 1; 2 mod 3 with 3, 9 and 27 dividing n + 1.
// Each takes another way to the cube root of Cardano's formula.
const std::vector<unsigned long> kEveryResidue{4, 10, 1, 5, 17, 26};
const std::vector<unsigned long> kOneModThree{4, 10, 1};

TEST(EcppPolynomialRoot, RootsCubicAndQuarticClassFactorsByRadicals) {
    struct Case {
        std::int64_t d;
        std::size_t degree;
    };
    // Whole and over the genus field, of two and three prime discriminants; where 3 divides D,
    // n = 1 mod 3 is all there is.
    for (const Case c : {Case{-23, 3}, Case{-31, 3}, Case{-104, 3}, Case{-87, 3}, Case{-231, 3},
                         Case{-95, 4}, Case{-164, 4}, Case{-111, 4}, Case{-399, 4}}) {
        for (const unsigned bits : {80u, 400u}) {
            const auto& residues = c.d % 3 == 0 ? kOneModThree : kEveryResidue;
            const std::map<unsigned long, mpz_class> primes = PrimesOfForm(c.d, bits, residues);
            ASSERT_EQ(primes.size(), residues.size()) << c.d;
            for (const auto& [residue, n] : primes) {
                SCOPED_TRACE(testing::Message() << "D " << c.d << " n " << n);
                const std::vector<mpz_class> h = ClassFactorMod(c.d, n);
                ASSERT_EQ(h.size(), c.degree + 1);
                mpz_class root;
                ASSERT_TRUE(prover::SmallDegreeRoot(h, n, prover::SquareRoots(n), root));
                EXPECT_EQ(ValueAt(h, root, n), 0);
                gmp_randclass random(gmp_randinit_default);
                ASSERT_TRUE(prover::PolynomialRoot(h, n, random, root));
                EXPECT_EQ(ValueAt(h, root, n), 0);
            }
        }
    }
}

// The monic polynomial with these roots mod n.
std::vector<mpz_class> WithRoots(const std::vector<mpz_class>& roots, const mpz_class& n) {
    std::vector<mpz_class> f{1};
    for (const mpz_class& r : roots) {
        f.insert(f.begin(), 0);
        for (std::size_t k = 0; k + 1 < f.size(); ++k)
            f[k] = ((f[k] - r * f[k + 1]) % n + n) % n;
    }
    return f;
}

// Any n of about `bits` bits, for each residue mod 27.
std::map<unsigned long, mpz_class> PrimesByResidue(unsigned bits,
                                                   const std::vector<unsigned long>& residues) {
    std::map<unsigned long, mpz_class> primes;
    mpz_class n = mpz_class(1) << bits;
    while (primes.size() < residues.size()) {
        mpz_nextprime(n.get_mpz_t(), n.get_mpz_t());
        const unsigned long residue = mpz_fdiv_ui(n.get_mpz_t(), 27);
        if (std::find(residues.begin(), residues.end(), residue) != residues.end())
            primes.emplace(residue, n);
    }
    return primes;
}

TEST(EcppPolynomialRoot, RootsCubicsAndQuarticsOfEachShape) {
    gmp_randclass random(gmp_randinit_default);
    random.seed(1995);
    for (const auto& [residue, n] : PrimesByResidue(200, kEveryResidue)) {
        SCOPED_TRACE(n);
        const prover::SquareRoots squareRoots(n);
        mpz_class unity; // of order 3, where n = 1 mod 3
        const bool hasUnity = residue % 3 == 1 && prover::SquareRootMod(unity, n - 3, n);
        unity = (unity - 1) * ((n + 1) / 2) % n;
        for (int draw = 0; draw < 20; ++draw) {
            const mpz_class a = random.get_z_range(n);
            const mpz_class s = random.get_z_range(n);
            const mpz_class t = random.get_z_range(n);
            std::vector<std::vector<mpz_class>> shapes{
                {a, s, t},                        // any cubic
                {a, s, t, random.get_z_range(n)}, // any quartic
                {a + s, a - s, a + t, a - t},     // a quartic whose depressed form has no y term
            };
            if (hasUnity) // a cubic whose depressed form has no y term
                shapes.push_back({a + s, a + s * unity, a + s * unity % n * unity});
            for (const std::vector<mpz_class>& roots : shapes) {
                const std::vector<mpz_class> f = WithRoots(roots, n);
                mpz_class root;
                ASSERT_TRUE(prover::SmallDegreeRoot(f, n, squareRoots, root)) << f.size();
                EXPECT_EQ(ValueAt(f, root, n), 0) << f.size();
            }
        }
    }
}

TEST(EcppPolynomialRoot, SplitsByRootsOfOneDownToALinearFactor) {
    gmp_randclass random(gmp_randinit_default);
    random.seed(7);
    // n - 1 twice a number with no prime below 17, and a multiple of 2^5 3^3 5 7 11 13.
    mpz_class bare = (mpz_class(1) << 200) + 3;
    while (mpz_probab_prime_p(bare.get_mpz_t(), 30) == 0 ||
           mpz_gcd_ui(nullptr, mpz_class((bare - 1) / 2).get_mpz_t(), 30030) != 1)
        bare += 4;
    const unsigned long smooth = 32ul * 27 * 5 * 7 * 11 * 13;
    mpz_class rich = ((mpz_class(1) << 200) / smooth) * smooth + 1;
    while (mpz_probab_prime_p(rich.get_mpz_t(), 30) == 0)
        rich += smooth;
    for (const mpz_class& n : {bare, rich}) {
        for (const std::size_t degree : {5u, 12u, 40u}) {
            SCOPED_TRACE(testing::Message() << "n " << n << " degree " << degree);
            std::vector<mpz_class> roots(degree);
            for (mpz_class& r : roots)
                r = random.get_z_range(n);
            const std::vector<mpz_class> coefficients = WithRoots(roots, n);
            prover::Integer modulus;
            fmpz_set_mpz(modulus.v, n.get_mpz_t());
            const prover::ModContext ctx(modulus.v);
            prover::ModPolynomial f(ctx);
            for (std::size_t k = 0; k < coefficients.size(); ++k)
                fmpz_mod_poly_set_coeff_mpz(f.v, static_cast<slong>(k), coefficients[k].get_mpz_t(),
                                            ctx.v);
            const prover::UnitySplit split(n, static_cast<long>(degree));
            for (slong d = fmpz_mod_poly_degree(f.v, ctx.v); d > 1;) {
                ASSERT_TRUE(split.Split(f, random));
                const slong lower = fmpz_mod_poly_degree(f.v, ctx.v);
                // the least class there was
                ASSERT_GE(lower, 1);
                ASSERT_LE(2 * lower, d);
                d = lower;
            }
            mpz_class root;
            fmpz_mod_poly_get_coeff_mpz(root.get_mpz_t(), f.v, 0, ctx.v);
            root = (n - root) % n;
            EXPECT_NE(std::find(roots.begin(), roots.end(), root), roots.end());
        }
    }
}

TEST(EcppCubeRoots, FindsCubeRootsModNAndOfNormOne) {
    gmp_randclass random(gmp_randinit_default);
    random.seed(27);
    for (const unsigned bits : {64u, 500u}) {
        for (const auto& [residue, n] : PrimesByResidue(bits, kEveryResidue)) {
            SCOPED_TRACE(n);
            for (int draw = 0; draw < 10; ++draw) {
                const mpz_class x = random.get_z_range(n - 1) + 1;
                mpz_class root;
                ASSERT_TRUE(prover::CubeRootMod(root, x * x % n * x, n));
                EXPECT_EQ(root * root % n * root % n, x * x % n * x % n);
                if (residue % 3 == 1)
                    continue; // F_n(t) is no field: t is in F_n
                // (x + t) / (x - t), t^2 = -3, of norm 1
                mpz_class scale = (x * x + 3) % n;
                ASSERT_NE(mpz_invert(scale.get_mpz_t(), scale.get_mpz_t(), n.get_mpz_t()), 0);
                const prover::TorusElement w{(x * x - 3) % n * scale % n, 2 * x * scale % n};
                const auto times = [&n](const prover::TorusElement& u,
                                        const prover::TorusElement& v) {
                    return prover::TorusElement{((u.x * v.x - 3 * u.y * v.y) % n + n) % n,
                                                ((u.x * v.y + u.y * v.x) % n + n) % n};
                };
                const prover::TorusElement cube = times(times(w, w), w);
                prover::TorusElement z;
                ASSERT_TRUE(prover::TorusCubeRoot(z, cube, n));
                const prover::TorusElement back = times(times(z, z), z);
                EXPECT_EQ(back.x, cube.x);
                EXPECT_EQ(back.y, cube.y);
                EXPECT_EQ((z.x * z.x + 3 * z.y * z.y) % n, 1);
            }
            if (residue % 3 == 1) { // a third of the residues are cubes: 2, 3 or 5 is none
                mpz_class root;
                int refused = 0;
                for (const int a : {2, 3, 5, 6, 7, 10, 11, 13})
                    refused += prover::CubeRootMod(root, a, n) ? 0 : 1;
                EXPECT_GT(refused, 0);
            }
        }
    }
}

} // namespace
} // namespace zintrova::test
