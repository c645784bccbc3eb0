#include "arithmetic/proof/prover/ecpp_class_polynomial.hpp"

#include <cmath>
#include <cstdlib>
#include <mpfr.h>
#include <numbers>
#include <numeric>
#include <vector>

namespace zintrova::prover {
namespace {

// A complex number of MPFR reals, at one precision for the whole polynomial.
class Complex {
  public:
    explicit Complex(mpfr_prec_t bits) {
        mpfr_init2(re, bits);
        mpfr_init2(im, bits);
        mpfr_set_ui(re, 0, MPFR_RNDN);
        mpfr_set_ui(im, 0, MPFR_RNDN);
    }
    Complex(const Complex&) = delete;
    Complex& operator=(const Complex&) = delete;
    ~Complex() {
        mpfr_clear(re);
        mpfr_clear(im);
    }
    void Set(const Complex& z) {
        mpfr_set(re, z.re, MPFR_RNDN);
        mpfr_set(im, z.im, MPFR_RNDN);
    }
    // this = x y; x and y may be this.
    void Mul(const Complex& x, const Complex& y, mpfr_t t1, mpfr_t t2) {
        mpfr_mul(t1, x.re, y.re, MPFR_RNDN);
        mpfr_mul(t2, x.im, y.im, MPFR_RNDN);
        mpfr_sub(t1, t1, t2, MPFR_RNDN);
        mpfr_mul(t2, x.re, y.im, MPFR_RNDN);
        mpfr_fma(t2, x.im, y.re, t2, MPFR_RNDN);
        mpfr_set(re, t1, MPFR_RNDN);
        mpfr_set(im, t2, MPFR_RNDN);
    }
    // this = 1 / this
    void Invert(mpfr_t t1, mpfr_t t2) {
        mpfr_sqr(t1, re, MPFR_RNDN);
        mpfr_sqr(t2, im, MPFR_RNDN);
        mpfr_add(t1, t1, t2, MPFR_RNDN);
        mpfr_div(re, re, t1, MPFR_RNDN);
        mpfr_div(im, im, t1, MPFR_RNDN);
        mpfr_neg(im, im, MPFR_RNDN);
    }
    mpfr_t re;
    mpfr_t im;
};

// Euler's product prod (1 - q^n) as the pentagonal sum 1 + sum (-1)^k (q^(k(3k-1)/2) +
// q^(k(3k+1)/2)), to the precision's end; log2|q| = logQ < 0.
void EulerProduct(Complex& sum, const Complex& q, double logQ, mpfr_prec_t bits, mpfr_t t1,
                  mpfr_t t2) {
    Complex first(bits); // q^(k(3k-1)/2)
    Complex step(bits);  // q^(3k+1), from k to k + 1
    Complex qk(bits);    // q^k
    Complex q3(bits);    // q^3
    Complex term(bits);
    mpfr_set_ui(sum.re, 1, MPFR_RNDN);
    mpfr_set_ui(sum.im, 0, MPFR_RNDN);
    mpfr_set_ui(first.re, 1, MPFR_RNDN);
    qk.Set(q);
    q3.Mul(q, q, t1, t2);
    q3.Mul(q3, q, t1, t2);
    step.Set(q); // q^(3*0 + 1)
    for (long k = 1;; ++k) {
        first.Mul(first, step, t1, t2); // q^(k(3k-1)/2)
        term.Mul(first, qk, t1, t2);    // q^(k(3k+1)/2)
        if (k % 2 == 1) {
            mpfr_sub(sum.re, sum.re, first.re, MPFR_RNDN);
            mpfr_sub(sum.im, sum.im, first.im, MPFR_RNDN);
            mpfr_sub(sum.re, sum.re, term.re, MPFR_RNDN);
            mpfr_sub(sum.im, sum.im, term.im, MPFR_RNDN);
        } else {
            mpfr_add(sum.re, sum.re, first.re, MPFR_RNDN);
            mpfr_add(sum.im, sum.im, first.im, MPFR_RNDN);
            mpfr_add(sum.re, sum.re, term.re, MPFR_RNDN);
            mpfr_add(sum.im, sum.im, term.im, MPFR_RNDN);
        }
        if (-logQ * static_cast<double>(k * (3 * k - 1) / 2) > static_cast<double>(bits) + 32)
            return;
        step.Mul(step, q3, t1, t2);
        qk.Mul(qk, q, t1, t2);
    }
}

// j((-b + sqrt(D)) / 2a) = (256 f + 1)^3 / f with f = Delta(2 tau) / Delta(tau)
// = q (E(q^2) / E(q))^24, E being Euler's product and q = exp(2 pi i tau).
void JInvariant(Complex& j, long a, long b, std::int64_t d, mpfr_prec_t bits, mpfr_t t1,
                mpfr_t t2) {
    const double root = std::sqrt(static_cast<double>(-d));
    const double logQ = -std::numbers::pi * root / static_cast<double>(a) / std::numbers::ln2;
    mpfr_t pi;
    mpfr_t r;
    mpfr_init2(pi, bits);
    mpfr_init2(r, bits);
    mpfr_const_pi(pi, MPFR_RNDN);
    Complex q(bits);
    // |q| = exp(-pi sqrt|D| / a), arg q = -pi b / a
    mpfr_sqrt_ui(r, static_cast<unsigned long>(-d), MPFR_RNDN);
    mpfr_mul(r, r, pi, MPFR_RNDN);
    mpfr_div_si(r, r, a, MPFR_RNDN);
    mpfr_neg(r, r, MPFR_RNDN);
    mpfr_exp(r, r, MPFR_RNDN);
    mpfr_mul_si(pi, pi, -b, MPFR_RNDN);
    mpfr_div_si(pi, pi, a, MPFR_RNDN);
    mpfr_sin_cos(q.im, q.re, pi, MPFR_RNDN);
    mpfr_mul(q.re, q.re, r, MPFR_RNDN);
    mpfr_mul(q.im, q.im, r, MPFR_RNDN);
    Complex q2(bits);
    q2.Mul(q, q, t1, t2);
    Complex e1(bits);
    Complex e2(bits);
    EulerProduct(e1, q, logQ, bits, t1, t2);
    EulerProduct(e2, q2, 2 * logQ, bits, t1, t2);
    e1.Invert(t1, t2);
    Complex f(bits);
    f.Mul(e2, e1, t1, t2); // E(q^2) / E(q), then its 24th power
    for (int i = 0; i < 3; ++i)
        f.Mul(f, f, t1, t2); // ^8
    Complex f8(bits);
    f8.Set(f);
    f.Mul(f, f8, t1, t2);
    f.Mul(f, f8, t1, t2); // ^24
    f.Mul(f, q, t1, t2);
    // (256 f + 1)^3 / f
    Complex g(bits);
    g.Set(f);
    mpfr_mul_ui(g.re, g.re, 256, MPFR_RNDN);
    mpfr_mul_ui(g.im, g.im, 256, MPFR_RNDN);
    mpfr_add_ui(g.re, g.re, 1, MPFR_RNDN);
    j.Mul(g, g, t1, t2);
    j.Mul(j, g, t1, t2);
    f.Invert(t1, t2);
    j.Mul(j, f, t1, t2);
    mpfr_clear(pi);
    mpfr_clear(r);
}

struct Form {
    long a;
    long b;
};

std::vector<Form> ReducedForms(std::int64_t d) {
    std::vector<Form> forms;
    for (long a = 1; 3 * a * a <= -d; ++a)
        for (long b = -a + 1; b <= a; ++b) {
            const std::int64_t top = static_cast<std::int64_t>(b) * b - d;
            if (top % (4 * a) != 0)
                continue;
            const long c = static_cast<long>(top / (4 * a));
            if (c < a || (b < 0 && a == c) || std::gcd(std::gcd(a, std::labs(b)), c) != 1)
                continue;
            forms.push_back({a, b});
        }
    return forms;
}

// The product of (x - j) over the forms, each pair of conjugate roots (b and -b) taken as one
// real quadratic factor; coefficients from the constant term up.
bool Product(fmpz_poly_t h, const std::vector<Form>& forms, std::int64_t d, mpfr_prec_t bits) {
    mpfr_t t1;
    mpfr_t t2;
    mpfr_init2(t1, bits);
    mpfr_init2(t2, bits);
    std::vector<mpfr_t> poly(forms.size() + 1);
    for (auto& c : poly)
        mpfr_init2(c, bits);
    mpfr_set_ui(poly[0], 1, MPFR_RNDN);
    std::size_t degree = 0;
    // poly *= (x^2 + c1 x + c0), or (x + c0) where c1 is absent
    auto multiply = [&](const mpfr_t c0, const mpfr_t* c1) {
        const std::size_t grow = c1 != nullptr ? 2 : 1;
        for (std::size_t i = degree + grow + 1; i-- > 0;) {
            // new[i] = old[i - grow] + c1 old[i - 1] + c0 old[i]
            mpfr_set_ui(t1, 0, MPFR_RNDN);
            if (i >= grow)
                mpfr_set(t1, poly[i - grow], MPFR_RNDN);
            if (c1 != nullptr && i >= 1 && i - 1 <= degree)
                mpfr_fma(t1, *c1, poly[i - 1], t1, MPFR_RNDN);
            if (i <= degree)
                mpfr_fma(t1, c0, poly[i], t1, MPFR_RNDN);
            mpfr_set(poly[i], t1, MPFR_RNDN);
        }
        degree += grow;
    };
    Complex j(bits);
    mpfr_t c0;
    mpfr_t c1;
    mpfr_init2(c0, bits);
    mpfr_init2(c1, bits);
    for (const Form& form : forms) {
        if (form.b < 0)
            continue; // the conjugate of (a, -b)'s root
        JInvariant(j, form.a, form.b, d, bits, t1, t2);
        const bool real = form.b == 0 || form.b == form.a ||
                          (static_cast<std::int64_t>(form.b) * form.b - d) / (4 * form.a) == form.a;
        if (real) {
            mpfr_neg(c0, j.re, MPFR_RNDN);
            multiply(c0, nullptr);
        } else {
            mpfr_mul_si(c1, j.re, -2, MPFR_RNDN);
            mpfr_sqr(c0, j.re, MPFR_RNDN);
            mpfr_fma(c0, j.im, j.im, c0, MPFR_RNDN);
            multiply(c0, &c1);
        }
    }
    bool clear = degree == forms.size();
    fmpz_poly_zero(h);
    mpz_t z;
    mpz_init(z);
    fmpz_t coefficient;
    fmpz_init(coefficient);
    for (std::size_t i = 0; i <= degree && clear; ++i) {
        mpfr_rint(t1, poly[i], MPFR_RNDN);
        mpfr_sub(t2, poly[i], t1, MPFR_RNDN);
        // A root's error shows as a coefficient far from an integer.
        clear = mpfr_zero_p(t2) || mpfr_get_exp(t2) < -16;
        mpfr_get_z(z, t1, MPFR_RNDN);
        fmpz_set_mpz(coefficient, z);
        fmpz_poly_set_coeff_fmpz(h, static_cast<slong>(i), coefficient);
    }
    fmpz_clear(coefficient);
    mpz_clear(z);
    mpfr_clear(c0);
    mpfr_clear(c1);
    for (auto& c : poly)
        mpfr_clear(c);
    mpfr_clear(t1);
    mpfr_clear(t2);
    return clear;
}

} // namespace

bool HilbertClassPolynomial(fmpz_poly_t h, std::int64_t d) {
    const std::vector<Form> forms = ReducedForms(d);
    // The coefficients are near the product of the |j| ~ exp(pi sqrt|D| / a), times at most 2^h.
    double bits = 64 + 2.0 * static_cast<double>(forms.size());
    for (const Form& form : forms)
        bits += std::numbers::pi * std::sqrt(static_cast<double>(-d)) /
                static_cast<double>(form.a) / std::numbers::ln2;
    for (int attempt = 0; attempt < 3; ++attempt, bits *= 1.5)
        if (Product(h, forms, d, static_cast<mpfr_prec_t>(bits)))
            return true;
    return false;
}

} // namespace zintrova::prover
