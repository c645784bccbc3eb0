#include "arithmetic/proof/prover/ecpp_unity_split.hpp"

#include "arithmetic/proof/prover/flint_polynomial.hpp"

#include <algorithm>

namespace zintrova::prover {
namespace {

// m stays below this, so that its divisors are exponents of a word on every system (Windows'
// long is 32 bits).
constexpr unsigned long kLargestM = 1ul << 30;
// Below this degree the lesser of two classes by squares has degree 4 at most, which radicals
// root: m = 2 and its root of 1, -1, for nothing. From it, m takes the primes up to
// kLargestPrime that divide n - 1, each for an exponentiation mod n or two, where one
// exponentiation mod the polynomial costs a hundred and more; at 1,000 digits the roots took
// 0.72 times as long as by squares alone with primes up to 1,000, 0.79 with primes up to the
// degree.
constexpr long kFewestForPrimes = 10;
constexpr unsigned long kLargestPrime = 1000;

bool IsPrime(unsigned long p) {
    for (unsigned long q = 2; q * q <= p; ++q)
        if (p % q == 0)
            return false;
    return p >= 2;
}

// A primitive root of 1 of order `power` = p^v mod n, g^((n-1)/power) for the first small g
// that gives one; false where none did.
bool PrimitiveRoot(mpz_class& root, const mpz_class& n, unsigned long prime, unsigned long power) {
    const mpz_class exponent = (n - 1) / power;
    mpz_class below;
    for (unsigned long g = 2; g < 300; ++g) {
        const mpz_class base(g);
        if (prime == 2 && mpz_jacobi(base.get_mpz_t(), n.get_mpz_t()) != -1)
            continue;
        mpz_powm(root.get_mpz_t(), base.get_mpz_t(), exponent.get_mpz_t(), n.get_mpz_t());
        mpz_powm_ui(below.get_mpz_t(), root.get_mpz_t(), power / prime, n.get_mpz_t());
        if (below != 1)
            return true;
    }
    return false;
}

// f's coefficient 0 less v.
void SubtractConstant(ModPolynomial& f, const mpz_class& v) {
    Integer c;
    Integer w;
    fmpz_mod_poly_get_coeff_fmpz(c.v, f.v, 0, f.ctx.v);
    fmpz_set_mpz(w.v, v.get_mpz_t());
    fmpz_mod_sub(c.v, c.v, w.v, f.ctx.v);
    fmpz_mod_poly_set_coeff_fmpz(f.v, 0, c.v, f.ctx.v);
}

} // namespace

UnitySplit::UnitySplit(const mpz_class& n, long degree) : n_(n), unity_(1) {
    const mpz_class minusOne = n - 1;
    if (degree < kFewestForPrimes) {
        primes_ = {2};
        m_ = 2;
        unity_ = minusOne;
        exponent_ = minusOne / 2;
        return;
    }
    for (unsigned long p = 2; p <= kLargestPrime; ++p) {
        if (!IsPrime(p))
            continue;
        unsigned long power = 1;
        while (power * p <= kLargestM / m_ &&
               mpz_divisible_ui_p(minusOne.get_mpz_t(), power * p) != 0)
            power *= p;
        mpz_class root;
        if (power == 1 || !PrimitiveRoot(root, n, p, power))
            continue;
        for (unsigned long q = power; q > 1; q /= p)
            primes_.push_back(p);
        m_ *= power;
        unity_ = unity_ * root % n;
    }
    exponent_ = minusOne / m_;
}

bool UnitySplit::Split(ModPolynomial& f, gmp_randclass& random) const {
    if (primes_.empty())
        return false; // no root of 1 of order 2: n is not prime
    const ModContext& ctx = f.ctx;
    ModPolynomial inverse(ctx);
    ModPolynomial power(ctx);
    Integer c;
    Integer exponent;
    fmpz_set_mpz(exponent.v, exponent_.get_mpz_t());
    const slong degree = fmpz_mod_poly_degree(f.v, ctx.v);
    const slong length = degree + 1;
    fmpz_mod_poly_reverse(inverse.v, f.v, length, ctx.v);
    fmpz_mod_poly_inv_series_newton(inverse.v, inverse.v, length, ctx.v);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const mpz_class shift = random.get_z_range(n_);
        fmpz_set_mpz(c.v, shift.get_mpz_t());
        fmpz_mod_poly_powmod_linear_fmpz_preinv(power.v, c.v, exponent.v, f.v, inverse.v, ctx.v);
        if (!Classify(f, power))
            return false;
        if (fmpz_mod_poly_degree(f.v, ctx.v) < degree)
            return true;
    }
    return false;
}

// Each root r of f has power(r) = u^K for u the primitive m-th root of 1, and the classes of K
// mod m's prime factors taken one by one, from the least, narrow f down to the roots of one
// class: at each the least one found, f unchanged where all roots are in one. False where a
// gcd found a factor of n.
bool UnitySplit::Classify(ModPolynomial& f, const ModPolynomial& power) const {
    const ModContext& ctx = f.ctx;
    ModPolynomial a(ctx);
    ModPolynomial b(ctx);
    ModPolynomial g(ctx);
    ModPolynomial best(ctx);
    Integer factor;
    fmpz_mod_poly_set(a.v, power.v, ctx.v);
    unsigned long known = 0; // K mod below
    unsigned long below = 1; // the product of the prime factors taken so far
    unsigned long rest = m_; // m / below
    for (const unsigned long p : primes_) {
        const slong degree = fmpz_mod_poly_degree(f.v, ctx.v);
        if (degree <= 1)
            break;
        rest /= p;
        // b(r) = u^(rest K), which K mod below p decides; u^rest has order below p.
        fmpz_mod_poly_powmod_ui_binexp(b.v, a.v, rest, f.v, ctx.v);
        mpz_class base;
        mpz_powm_ui(base.get_mpz_t(), unity_.get_mpz_t(), rest, n_.get_mpz_t());
        mpz_class value;
        mpz_powm_ui(value.get_mpz_t(), base.get_mpz_t(), known, n_.get_mpz_t());
        mpz_class step;
        mpz_powm_ui(step.get_mpz_t(), base.get_mpz_t(), below, n_.get_mpz_t());
        slong bestDegree = degree + 1;
        unsigned long bestClass = 0;
        slong found = 0;
        for (unsigned long i = 0; i < p && found < degree && bestDegree > 1; ++i) {
            fmpz_mod_poly_set(g.v, b.v, ctx.v);
            SubtractConstant(g, value);
            fmpz_mod_poly_gcd_f(factor.v, g.v, g.v, f.v, ctx.v);
            if (!fmpz_is_one(factor.v))
                return false;
            const slong part = fmpz_mod_poly_degree(g.v, ctx.v);
            found += std::max<slong>(part, 0);
            if (part > 0 && part < bestDegree) {
                bestDegree = part;
                bestClass = i;
                fmpz_mod_poly_swap(best.v, g.v, ctx.v);
            }
            value = value * step % n_;
        }
        if (bestDegree > degree)
            return false;
        if (bestDegree < degree) {
            fmpz_mod_poly_swap(f.v, best.v, ctx.v);
            fmpz_mod_poly_rem(a.v, a.v, f.v, ctx.v);
        }
        known += below * bestClass;
        below *= p;
    }
    return true;
}

} // namespace zintrova::prover
