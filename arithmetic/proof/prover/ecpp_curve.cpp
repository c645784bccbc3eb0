#include "arithmetic/proof/prover/ecpp_curve.hpp"

#include "arithmetic/proof/prover/ecpp_class_polynomial.hpp"
#include "arithmetic/proof/prover/ecpp_discriminants.hpp"
#include "arithmetic/proof/prover/ecpp_modular.hpp"
#include "arithmetic/proof/prover/flint_integer.hpp"

#include <flint/fmpz_mod.h>
#include <flint/fmpz_mod_poly.h>
#include <map>
#include <memory>
#include <mutex>

namespace zintrova::prover {
namespace {

// A point in Jacobian coordinates (X : Y : Z) for x = X / Z^2, y = Y / Z^3; Z = 0 is the point
// at infinity.
struct Jacobian {
    mpz_class x;
    mpz_class y;
    mpz_class z;
};

class Arithmetic {
  public:
    Arithmetic(const mpz_class& n, const mpz_class& a) : n_(n), a_(a) {}

    void Double(Jacobian& p) {
        if (p.z == 0)
            return;
        xx_ = p.x * p.x % n_;
        yy_ = p.y * p.y % n_;
        yyyy_ = yy_ * yy_ % n_;
        zz_ = p.z * p.z % n_;
        s_ = 4 * p.x * yy_ % n_;
        m_ = (3 * xx_ + a_ * (zz_ * zz_ % n_)) % n_;
        p.z = 2 * p.y * p.z % n_;
        p.x = (m_ * m_ - 2 * s_) % n_;
        p.y = (m_ * (s_ - p.x) - 8 * yyyy_) % n_;
    }

    // p += (x, y), an affine point
    void Add(Jacobian& p, const mpz_class& x, const mpz_class& y) {
        if (p.z == 0) {
            p = {x, y, 1};
            return;
        }
        zz_ = p.z * p.z % n_;
        u_ = x * zz_ % n_;
        s_ = y * zz_ % n_ * p.z % n_;
        h_ = (u_ - p.x) % n_;
        r_ = (s_ - p.y) % n_;
        if (h_ == 0) {
            if (r_ == 0)
                Double(p);
            else
                p.z = 0;
            return;
        }
        hh_ = h_ * h_ % n_;
        hhh_ = h_ * hh_ % n_;
        v_ = p.x * hh_ % n_;
        p.x = (r_ * r_ - hhh_ - 2 * v_) % n_;
        p.y = (r_ * (v_ - p.x) - p.y * hhh_) % n_;
        p.z = p.z * h_ % n_;
    }

    // k (x, y), by the non-adjacent form of k
    Jacobian Multiple(const mpz_class& k, const mpz_class& x, const mpz_class& y) {
        std::vector<int> digits;
        mpz_class rest = k;
        while (rest > 0) {
            int digit = 0;
            if (mpz_odd_p(rest.get_mpz_t()) != 0) {
                digit = mpz_fdiv_ui(rest.get_mpz_t(), 4) == 1 ? 1 : -1;
                rest -= digit;
            }
            digits.push_back(digit);
            rest >>= 1;
        }
        const mpz_class minusY = n_ - y;
        Jacobian p{0, 1, 0};
        for (std::size_t i = digits.size(); i-- > 0;) {
            Double(p);
            if (digits[i] != 0)
                Add(p, x, digits[i] > 0 ? y : minusY);
        }
        return p;
    }

    // Back to affine; false at infinity or where Z has no inverse.
    bool Affine(const Jacobian& p, mpz_class& x, mpz_class& y) {
        mpz_class inverse;
        if (mpz_invert(inverse.get_mpz_t(), p.z.get_mpz_t(), n_.get_mpz_t()) == 0)
            return false;
        const mpz_class square = inverse * inverse % n_;
        x = (p.x * square % n_ + n_) % n_;
        y = (p.y * (square * inverse % n_) % n_ + n_) % n_;
        return true;
    }

  private:
    const mpz_class& n_;
    const mpz_class& a_;
    mpz_class xx_, yy_, yyyy_, zz_, s_, m_, u_, h_, r_, hh_, hhh_, v_;
};

// Class polynomials over the integers, or over the genus field where D has more than one prime
// discriminant, kept for the D that later levels take again.
struct ClassFactor {
    bool genus = false;
    GenusFactor split;   // where genus
    fmpz_poly_t whole{}; // where not
};

std::shared_ptr<const ClassFactor> KnownFactor(std::int64_t d, const std::vector<int>& primes) {
    static std::mutex mutex;
    static std::map<std::int64_t, std::shared_ptr<const ClassFactor>> known;
    {
        std::lock_guard lock(mutex);
        const auto found = known.find(d);
        if (found != known.end())
            return found->second;
    }
    std::shared_ptr<ClassFactor> factor(new ClassFactor, [](ClassFactor* f) {
        if (!f->genus)
            fmpz_poly_clear(f->whole);
        delete f;
    });
    factor->genus = GenusClassFactor(factor->split, d, primes);
    if (!factor->genus) {
        fmpz_poly_init(factor->whole);
        if (!HilbertClassPolynomial(factor->whole, d))
            return nullptr;
    }
    std::lock_guard lock(mutex);
    return known.emplace(d, std::move(factor)).first->second;
}

// The class polynomial's factor mod n into h: H_D itself, or its factor over the genus field
// at square roots of D's prime discriminants, whichever they are.
bool ClassFactorMod(fmpz_poly_t h, std::int64_t d, const mpz_class& n) {
    const std::vector<int> primes = PrimeDiscriminants(static_cast<int>(-d));
    const std::shared_ptr<const ClassFactor> factor = KnownFactor(d, primes);
    if (factor == nullptr)
        return false;
    if (!factor->genus) {
        fmpz_poly_set(h, factor->whole);
        return true;
    }
    std::vector<mpz_class> roots(primes.size());
    for (std::size_t i = 0; i < primes.size(); ++i)
        if (!SquareRootMod(roots[i], mpz_class(primes[i]), n))
            return false;
    return GenusFactorMod(h, factor->split, roots, n);
}

// A root mod n of h, which splits into distinct linear factors mod n: gcd(h, (x + c)^((n-1)/2)
// - 1) splits off the roots r with r + c a square, and the smaller part is split again.
bool RootOf(const fmpz_poly_t h, const mpz_class& n, gmp_randclass& random, mpz_class& root) {
    Integer modulus;
    fmpz_set_mpz(modulus.v, n.get_mpz_t());
    fmpz_mod_ctx_t ctx;
    fmpz_mod_ctx_init(ctx, modulus.v);
    fmpz_mod_poly_t f, g, inverse, part;
    fmpz_mod_poly_init(f, ctx);
    fmpz_mod_poly_init(g, ctx);
    fmpz_mod_poly_init(inverse, ctx);
    fmpz_mod_poly_init(part, ctx);
    fmpz_mod_poly_set_fmpz_poly(f, h, ctx);
    Integer half;
    Integer c;
    Integer factor;
    fmpz_sub_ui(half.v, modulus.v, 1);
    fmpz_fdiv_q_2exp(half.v, half.v, 1);
    bool found = true;
    for (int attempt = 0; fmpz_mod_poly_degree(f, ctx) > 2 && found; ++attempt) {
        if (attempt == 200) {
            found = false;
            break;
        }
        const slong length = fmpz_mod_poly_length(f, ctx);
        fmpz_mod_poly_reverse(inverse, f, length, ctx);
        fmpz_mod_poly_inv_series_newton(inverse, inverse, length, ctx);
        const mpz_class shift = random.get_z_range(n);
        fmpz_set_mpz(c.v, shift.get_mpz_t());
        fmpz_mod_poly_powmod_linear_fmpz_preinv(g, c.v, half.v, f, inverse, ctx);
        fmpz_mod_poly_get_coeff_fmpz(c.v, g, 0, ctx);
        fmpz_sub_ui(c.v, c.v, 1);
        fmpz_mod(c.v, c.v, modulus.v);
        fmpz_mod_poly_set_coeff_fmpz(g, 0, c.v, ctx);
        fmpz_mod_poly_gcd_f(factor.v, part, g, f, ctx);
        if (!fmpz_is_one(factor.v)) {
            found = false; // n is not prime
            break;
        }
        const slong degree = fmpz_mod_poly_degree(part, ctx);
        if (degree <= 0 || degree == fmpz_mod_poly_degree(f, ctx))
            continue;
        if (2 * degree <= fmpz_mod_poly_degree(f, ctx)) {
            fmpz_mod_poly_swap(f, part, ctx);
        } else {
            fmpz_mod_poly_div(g, f, part, ctx);
            fmpz_mod_poly_swap(f, g, ctx);
        }
    }
    if (found) {
        // x^2 + b x + c or x + c, monic
        mpz_t z;
        mpz_init(z);
        std::vector<mpz_class> coefficients;
        for (slong i = 0; i < fmpz_mod_poly_length(f, ctx); ++i) {
            fmpz_mod_poly_get_coeff_mpz(z, f, i, ctx);
            coefficients.emplace_back(z);
        }
        mpz_clear(z);
        if (coefficients.size() == 2) {
            root = (n - coefficients[0]) % n;
        } else if (coefficients.size() == 3) {
            const mpz_class& b = coefficients[1];
            mpz_class sq;
            found = SquareRootMod(sq, b * b - 4 * coefficients[0], n);
            mpz_class twoInverse = (n + 1) / 2;
            root = ((sq - b) % n + n) * twoInverse % n;
        } else {
            found = false;
        }
    }
    fmpz_mod_poly_clear(f, ctx);
    fmpz_mod_poly_clear(g, ctx);
    fmpz_mod_poly_clear(inverse, ctx);
    fmpz_mod_poly_clear(part, ctx);
    fmpz_mod_ctx_clear(ctx);
    return found;
}

} // namespace

bool FindCurve(const EcppStep& step, EcppCurve& curve) {
    const mpz_class& n = step.n;
    gmp_randclass random(gmp_randinit_default);
    // d is small enough for a long on every system (Windows' is 32 bits).
    random.seed(n + static_cast<long>(step.d));
    mpz_class k; // the curve y^2 = x^3 + 3k x + 2k has j = 1728 k / (1 + k)
    if (step.d != -3 && step.d != -4) {
        fmpz_poly_t h;
        fmpz_poly_init(h);
        mpz_class j;
        const bool rooted = ClassFactorMod(h, step.d, n) && RootOf(h, n, random, j);
        fmpz_poly_clear(h);
        mpz_class denominator = (1728 - j) % n;
        if (!rooted ||
            mpz_invert(denominator.get_mpz_t(), denominator.get_mpz_t(), n.get_mpz_t()) == 0)
            return false;
        k = j * denominator % n;
    }
    // The twist of y^2 = x^3 + a x + b by r = x0^3 + a x0 + b, (a r^2, b r^3), goes through
    // (x0 r, r^2) and needs no square root. For j = 0 and 1728 the curve's own parameter is
    // drawn at random too, as they have six and four twists.
    int badClass = 0; // a quadratic twist class, +-1, that has the other order
    for (int attempt = 0; attempt < 64; ++attempt) {
        mpz_class a;
        mpz_class b;
        if (step.d == -3) {
            a = 0;
            b = random.get_z_range(n - 1) + 1;
        } else if (step.d == -4) {
            a = random.get_z_range(n - 1) + 1;
            b = 0;
        } else {
            a = 3 * k % n;
            b = 2 * k % n;
        }
        const mpz_class x0 = random.get_z_range(n);
        const mpz_class r = ((x0 * x0 + a) % n * x0 + b) % n;
        if (r == 0)
            continue;
        const int twist = mpz_jacobi(r.get_mpz_t(), n.get_mpz_t());
        if (step.d != -3 && step.d != -4 && twist == badClass)
            continue;
        const mpz_class r2 = r * r % n;
        curve.a4 = a * r2 % n;
        curve.x = x0 * r % n;
        curve.y = r2;
        Arithmetic arithmetic(n, curve.a4);
        mpz_class x;
        mpz_class y;
        if (!arithmetic.Affine(arithmetic.Multiple(step.s, curve.x, curve.y), x, y))
            continue;
        if (arithmetic.Multiple(step.q, x, y).z % n == 0)
            return true;
        badClass = twist;
    }
    return false;
}

} // namespace zintrova::prover
