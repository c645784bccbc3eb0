#include "arithmetic/proof/prover/ecpp_polynomial_root.hpp"

#include "arithmetic/proof/prover/ecpp_modular.hpp"
#include "arithmetic/proof/prover/ecpp_small_degree_roots.hpp"
#include "arithmetic/proof/prover/ecpp_unity_split.hpp"
#include "arithmetic/proof/prover/flint_polynomial.hpp"

namespace zintrova::prover {
namespace {

// The polynomial mod n, its coefficients reduced.
void Reduce(ModPolynomial& f, const std::vector<mpz_class>& coefficients, const mpz_class& n) {
    Integer c;
    mpz_class reduced;
    fmpz_mod_poly_zero(f.v, f.ctx.v);
    for (std::size_t i = coefficients.size(); i-- > 0;) {
        mpz_fdiv_r(reduced.get_mpz_t(), coefficients[i].get_mpz_t(), n.get_mpz_t());
        fmpz_set_mpz(c.v, reduced.get_mpz_t());
        fmpz_mod_poly_set_coeff_fmpz(f.v, static_cast<slong>(i), c.v, f.ctx.v);
    }
}

// gcd(f, (x + c)^((n-1)/2) - 1) splits off the roots r of f with r + c a square, and the smaller
// part is split again, down to degree 2 at most; false where that failed.
bool SplitDown(ModPolynomial& f, const fmpz_t modulus, gmp_randclass& random, const mpz_class& n) {
    const ModContext& ctx = f.ctx;
    ModPolynomial g(ctx);
    ModPolynomial inverse(ctx);
    ModPolynomial part(ctx);
    Integer half;
    Integer c;
    Integer factor;
    fmpz_sub_ui(half.v, modulus, 1);
    fmpz_fdiv_q_2exp(half.v, half.v, 1);
    for (int attempt = 0; fmpz_mod_poly_degree(f.v, ctx.v) > 2; ++attempt) {
        if (attempt == 200)
            return false;
        const slong length = fmpz_mod_poly_length(f.v, ctx.v);
        fmpz_mod_poly_reverse(inverse.v, f.v, length, ctx.v);
        fmpz_mod_poly_inv_series_newton(inverse.v, inverse.v, length, ctx.v);
        const mpz_class shift = random.get_z_range(n);
        fmpz_set_mpz(c.v, shift.get_mpz_t());
        fmpz_mod_poly_powmod_linear_fmpz_preinv(g.v, c.v, half.v, f.v, inverse.v, ctx.v);
        fmpz_mod_poly_get_coeff_fmpz(c.v, g.v, 0, ctx.v);
        fmpz_sub_ui(c.v, c.v, 1);
        fmpz_mod(c.v, c.v, modulus);
        fmpz_mod_poly_set_coeff_fmpz(g.v, 0, c.v, ctx.v);
        fmpz_mod_poly_gcd_f(factor.v, part.v, g.v, f.v, ctx.v);
        if (!fmpz_is_one(factor.v))
            return false; // n is not prime
        const slong degree = fmpz_mod_poly_degree(part.v, ctx.v);
        if (degree <= 0 || degree == fmpz_mod_poly_degree(f.v, ctx.v))
            continue;
        if (2 * degree <= fmpz_mod_poly_degree(f.v, ctx.v)) {
            fmpz_mod_poly_swap(f.v, part.v, ctx.v);
        } else {
            fmpz_mod_poly_div(g.v, f.v, part.v, ctx.v);
            fmpz_mod_poly_swap(f.v, g.v, ctx.v);
        }
    }
    return true;
}

// f's coefficients in [0, n), from the constant term up.
std::vector<mpz_class> Coefficients(const ModPolynomial& f) {
    std::vector<mpz_class> coefficients;
    for (slong i = 0; i < fmpz_mod_poly_length(f.v, f.ctx.v); ++i)
        fmpz_mod_poly_get_coeff_mpz(coefficients.emplace_back().get_mpz_t(), f.v, i, f.ctx.v);
    return coefficients;
}

// A root of x + c or x^2 + b x + c, monic.
bool SmallRoot(const ModPolynomial& f, const mpz_class& n, mpz_class& root) {
    const std::vector<mpz_class> coefficients = Coefficients(f);
    if (coefficients.size() == 2) {
        root = (n - coefficients[0]) % n;
        return true;
    }
    if (coefficients.size() != 3)
        return false;
    const mpz_class& b = coefficients[1];
    mpz_class sq;
    const bool found = SquareRootMod(sq, b * b - 4 * coefficients[0], n);
    const mpz_class twoInverse = (n + 1) / 2;
    root = ((sq - b) % n + n) * twoInverse % n;
    return found;
}

bool IsRoot(const ModPolynomial& f, const mpz_class& root) {
    Integer x;
    Integer value;
    fmpz_set_mpz(x.v, root.get_mpz_t());
    fmpz_mod_poly_evaluate_fmpz(value.v, f.v, x.v, f.ctx.v);
    return fmpz_is_zero(value.v);
}

} // namespace

bool PolynomialRoot(const std::vector<mpz_class>& coefficients, const mpz_class& n,
                    gmp_randclass& random, mpz_class& root) {
    Integer modulus;
    fmpz_set_mpz(modulus.v, n.get_mpz_t());
    const ModContext ctx(modulus.v);
    ModPolynomial f(ctx);
    Reduce(f, coefficients, n);
    // Split by roots of 1 down to a cubic or a quartic, and that by radicals; where either
    // fails, the split by squares and the quadratic formula.
    if (fmpz_mod_poly_degree(f.v, ctx.v) > 4) {
        const UnitySplit split(n, fmpz_mod_poly_degree(f.v, ctx.v));
        while (fmpz_mod_poly_degree(f.v, ctx.v) > 4 && split.Split(f, random)) {
        }
    }
    const slong degree = fmpz_mod_poly_degree(f.v, ctx.v);
    if (degree == 3 || degree == 4) {
        const SquareRoots squareRoots(n);
        if (SmallDegreeRoot(Coefficients(f), n, squareRoots, root) && IsRoot(f, root))
            return true;
    }
    return SplitDown(f, modulus.v, random, n) && SmallRoot(f, n, root);
}

} // namespace zintrova::prover
