#include "arithmetic/proof/prover/ecpp_hilbert_polynomial.hpp"

#include "arithmetic/proof/prover/mpfr_values.hpp"

#include <cmath>
#include <numbers>

namespace zintrova::prover {
namespace {

// Euler's product prod (1 - q^n) as the pentagonal sum 1 + sum (-1)^k (q^(k(3k-1)/2) +
// q^(k(3k+1)/2)), to the precision's end; log2|q| = logQ < 0.
void EulerProduct(Complex& sum, const Complex& q, double logQ, mpfr_prec_t bits, Real& t1,
                  Real& t2) {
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

// q = exp(2 pi i tau) for tau = (-b + sqrt(D)) / 2a: |q| = exp(-pi sqrt|D| / a),
// arg q = -pi b / a.
void Nome(Complex& q, const Form& form, std::int64_t d, mpfr_prec_t bits) {
    Real pi(bits);
    Real r(bits);
    mpfr_const_pi(pi, MPFR_RNDN);
    mpfr_sqrt_ui(r, static_cast<unsigned long>(-d), MPFR_RNDN);
    mpfr_mul(r, r, pi, MPFR_RNDN);
    mpfr_div_si(r, r, form.a, MPFR_RNDN);
    mpfr_neg(r, r, MPFR_RNDN);
    mpfr_exp(r, r, MPFR_RNDN);
    mpfr_mul_si(pi, pi, -form.b, MPFR_RNDN);
    mpfr_div_si(pi, pi, form.a, MPFR_RNDN);
    mpfr_sin_cos(q.im, q.re, pi, MPFR_RNDN);
    mpfr_mul(q.re, q.re, r, MPFR_RNDN);
    mpfr_mul(q.im, q.im, r, MPFR_RNDN);
}

// j((-b + sqrt(D)) / 2a) = (256 f + 1)^3 / f with f = Delta(2 tau) / Delta(tau)
// = q (E(q^2) / E(q))^24, E being Euler's product and q = exp(2 pi i tau).
void JInvariant(Complex& j, const Form& form, std::int64_t d, mpfr_prec_t bits, Real& t1,
                Real& t2) {
    const double root = std::sqrt(static_cast<double>(-d));
    const double logQ = -std::numbers::pi * root / static_cast<double>(form.a) / std::numbers::ln2;
    Complex q(bits);
    Nome(q, form, d, bits);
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
}

// The product of (x - j) over the forms, each pair of conjugate roots (b and -b) taken as one
// real quadratic factor, from the constant term up.
std::vector<Real> Product(const std::vector<Form>& forms, std::int64_t d, mpfr_prec_t bits) {
    Real t1(bits);
    Real t2(bits);
    Real c0(bits);
    Real c1(bits);
    std::vector<Real> poly;
    poly.reserve(forms.size() + 1);
    for (std::size_t i = 0; i <= forms.size(); ++i)
        poly.emplace_back(bits);
    mpfr_set_ui(poly[0], 1, MPFR_RNDN);
    std::size_t degree = 0;
    // poly *= (x^2 + c1 x + c0), or (x + c0) where c1 is absent
    auto multiply = [&](const Real& c0, const Real* c1) {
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
    Complex root(bits);
    for (const Form& form : forms) {
        if (form.b < 0)
            continue; // the conjugate of (a, -b)'s root
        JInvariant(root, form, d, bits, t1, t2);
        if (RealRoot(form)) {
            mpfr_neg(c0, root.re, MPFR_RNDN);
            multiply(c0, nullptr);
        } else {
            mpfr_mul_si(c1, root.re, -2, MPFR_RNDN);
            mpfr_sqr(c0, root.re, MPFR_RNDN);
            mpfr_fma(c0, root.im, root.im, c0, MPFR_RNDN);
            multiply(c0, &c1);
        }
    }
    return poly;
}

} // namespace

double HilbertPrecision(const std::vector<Form>& forms, std::int64_t d) {
    // The coefficients are near the product of the |j| ~ exp(pi sqrt|D| / a), times at most 2^h.
    double bits = 64 + 2.0 * static_cast<double>(forms.size());
    for (const Form& form : forms)
        bits += std::numbers::pi * std::sqrt(static_cast<double>(-d)) /
                static_cast<double>(form.a) / std::numbers::ln2;
    return bits;
}

std::vector<std::vector<Real>> JProducts(const std::vector<std::vector<Form>>& groups,
                                         std::int64_t d, long bits) {
    std::vector<std::vector<Real>> products;
    products.reserve(groups.size());
    for (const std::vector<Form>& group : groups)
        products.push_back(Product(group, d, bits));
    return products;
}

bool NearestInteger(mpz_class& z, const Real& x) {
    const mpfr_prec_t bits = mpfr_get_prec(x);
    Real nearest(bits);
    Real off(bits);
    mpfr_rint(nearest, x, MPFR_RNDN);
    mpfr_sub(off, x, nearest, MPFR_RNDN);
    const bool clear = mpfr_zero_p(off) || mpfr_get_exp(off) < -16;
    mpfr_get_z(z.get_mpz_t(), nearest, MPFR_RNDN);
    return clear;
}

bool HilbertClassPolynomial(std::vector<mpz_class>& h, std::int64_t d) {
    const std::vector<Form> forms = ReducedForms(d);
    double bits = HilbertPrecision(forms, d);
    for (int attempt = 0; attempt < 3; ++attempt, bits *= 1.5) {
        const std::vector<Real> poly = Product(forms, d, static_cast<mpfr_prec_t>(bits));
        h.assign(poly.size(), 0);
        bool clear = true;
        for (std::size_t i = 0; i < poly.size() && clear; ++i)
            clear = NearestInteger(h[i], poly[i]);
        if (clear)
            return true;
    }
    return false;
}

} // namespace zintrova::prover
