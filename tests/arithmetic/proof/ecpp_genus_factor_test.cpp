// The class polynomial's factors over the genus field, against the whole polynomial mod n.

#include "arithmetic/proof/prover/ecpp_discriminants.hpp"
#include "arithmetic/proof/prover/ecpp_genus_factor.hpp"
#include "arithmetic/proof/prover/ecpp_hilbert_polynomial.hpp"
#include "arithmetic/proof/prover/ecpp_modular.hpp"
#include "tests/support/cm_prime.hpp"

#include <algorithm>
#include <flint/fmpz_mod_poly.h>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace zintrova::test {
namespace {

// The polynomial mod n whose context is ctx.
void SetMod(fmpz_mod_poly_t f, const std::vector<mpz_class>& coefficients,
            const fmpz_mod_ctx_t ctx) {
    fmpz_mod_poly_zero(f, ctx);
    fmpz_t c;
    fmpz_init(c);
    for (std::size_t k = 0; k < coefficients.size(); ++k) {
        fmpz_set_mpz(c, coefficients[k].get_mpz_t());
        fmpz_mod(c, c, fmpz_mod_ctx_modulus(ctx));
        fmpz_mod_poly_set_coeff_fmpz(f, static_cast<slong>(k), c, ctx);
    }
    fmpz_clear(c);
}

std::string Text(const std::vector<mpz_class>& coefficients) {
    std::string text;
    for (const mpz_class& c : coefficients)
        text += c.get_str() + " ";
    return text;
}

// Over the genus field H_D splits into 2^(t-1) factors of degree h / 2^(t-1); each choice of
// the square roots mod n gives one of them, and all the choices together give them all, whose
// product is H_D mod n. Discriminants of 2 to 5 prime discriminants, -4, 8 and -8 among them,
// and up to four negative ones.
TEST(EcppClassPolynomial, SplitsOverTheGenusField) {
    const std::int64_t ds[] = {-15, -56, -88, -260, -455, -1155, -840, -3315, -5460, -9240, -17556};
    for (const std::int64_t d : ds) {
        SCOPED_TRACE(d);
        const auto& table = prover::Discriminants();
        const auto entry = std::find_if(table.begin(), table.end(),
                                        [&](const prover::Discriminant& x) { return x.d == d; });
        ASSERT_NE(entry, table.end());
        const std::vector<int>& primes = entry->primes;
        const mpz_class n = PrimeOfForm(d);
        prover::GenusFactor factor;
        ASSERT_TRUE(prover::GenusClassFactor(factor, d, primes));
        fmpz_t modulus;
        fmpz_init(modulus);
        fmpz_set_mpz(modulus, n.get_mpz_t());
        fmpz_mod_ctx_t ctx;
        fmpz_mod_ctx_init(ctx, modulus);
        std::vector<mpz_class> h;
        std::vector<mpz_class> g;
        ASSERT_TRUE(prover::HilbertClassPolynomial(h, d));
        fmpz_mod_poly_t whole, part, product, rest;
        fmpz_mod_poly_init(whole, ctx);
        fmpz_mod_poly_init(part, ctx);
        fmpz_mod_poly_init(product, ctx);
        fmpz_mod_poly_init(rest, ctx);
        SetMod(whole, h, ctx);
        fmpz_mod_poly_one(product, ctx);
        std::vector<mpz_class> roots(primes.size());
        for (std::size_t i = 0; i < primes.size(); ++i)
            ASSERT_TRUE(prover::SquareRootMod(roots[i], mpz_class(primes[i]), n));
        std::set<std::string> distinct;
        for (unsigned signs = 0; signs < (1u << primes.size()); ++signs) {
            std::vector<mpz_class> chosen = roots;
            for (std::size_t i = 0; i < primes.size(); ++i)
                if ((signs >> i & 1) != 0)
                    chosen[i] = n - chosen[i];
            ASSERT_TRUE(prover::GenusFactorMod(g, factor, chosen, n));
            for (const mpz_class& c : g)
                EXPECT_TRUE(c >= 0 && c < n) << c;
            SetMod(part, g, ctx);
            EXPECT_EQ(fmpz_mod_poly_degree(part, ctx),
                      static_cast<slong>(h.size() - 1) >> (primes.size() - 1));
            EXPECT_TRUE(fmpz_is_one(fmpz_mod_poly_lead(part, ctx)));
            fmpz_mod_poly_rem(rest, whole, part, ctx);
            EXPECT_TRUE(fmpz_mod_poly_is_zero(rest, ctx)) << "signs " << signs;
            if (distinct.insert(Text(g)).second)
                fmpz_mod_poly_mul(product, product, part, ctx);
        }
        EXPECT_EQ(distinct.size(), std::size_t{1} << (primes.size() - 1));
        EXPECT_TRUE(fmpz_mod_poly_equal(product, whole, ctx));
        for (auto* poly : {whole, part, product, rest})
            fmpz_mod_poly_clear(poly, ctx);
        fmpz_mod_ctx_clear(ctx);
        fmpz_clear(modulus);
    }
}

} // namespace
} // namespace zintrova::test
