#include "arithmetic/proof/prover/ecpp_class_polynomial.hpp"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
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

// Real numbers of MPFR at one precision, as many as asked: a polynomial's coefficients.
class Reals {
  public:
    Reals(std::size_t count, mpfr_prec_t bits) : v_(count) {
        for (__mpfr_struct& x : v_) {
            mpfr_init2(&x, bits);
            mpfr_set_ui(&x, 0, MPFR_RNDN);
        }
    }
    Reals(const Reals&) = delete;
    Reals& operator=(const Reals&) = delete;
    ~Reals() {
        for (__mpfr_struct& x : v_)
            mpfr_clear(&x);
    }
    mpfr_ptr operator[](std::size_t i) { return &v_[i]; }
    std::size_t size() const { return v_.size(); }

  private:
    std::vector<__mpfr_struct> v_;
};

// Is the form's root real, or one of a conjugate pair (a, b) and (a, -b)?
bool RealRoot(const Form& form, std::int64_t d) {
    return form.b == 0 || form.b == form.a ||
           (static_cast<std::int64_t>(form.b) * form.b - d) / (4 * form.a) == form.a;
}

// The product of (x - j) over the forms, each pair of conjugate roots (b and -b) taken as one
// real quadratic factor, into poly from the constant term up; j[i] is forms[i]'s, for b >= 0.
void Product(Reals& poly, const std::vector<Form>& forms, const std::vector<Complex*>& j,
             std::int64_t d, mpfr_prec_t bits) {
    mpfr_t t1;
    mpfr_t c0;
    mpfr_t c1;
    mpfr_init2(t1, bits);
    mpfr_init2(c0, bits);
    mpfr_init2(c1, bits);
    for (std::size_t i = 0; i < poly.size(); ++i)
        mpfr_set_ui(poly[i], i == 0 ? 1 : 0, MPFR_RNDN);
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
    for (std::size_t i = 0; i < forms.size(); ++i) {
        if (forms[i].b < 0)
            continue; // the conjugate of (a, -b)'s root
        const Complex& root = *j[i];
        if (RealRoot(forms[i], d)) {
            mpfr_neg(c0, root.re, MPFR_RNDN);
            multiply(c0, nullptr);
        } else {
            mpfr_mul_si(c1, root.re, -2, MPFR_RNDN);
            mpfr_sqr(c0, root.re, MPFR_RNDN);
            mpfr_fma(c0, root.im, root.im, c0, MPFR_RNDN);
            multiply(c0, &c1);
        }
    }
    mpfr_clear(t1);
    mpfr_clear(c0);
    mpfr_clear(c1);
}

// The integer nearest x, into z; false where x is far from every integer, as a root's error
// shows.
bool Round(mpz_t z, mpfr_srcptr x, mpfr_prec_t bits) {
    mpfr_t nearest;
    mpfr_t off;
    mpfr_init2(nearest, bits);
    mpfr_init2(off, bits);
    mpfr_rint(nearest, x, MPFR_RNDN);
    mpfr_sub(off, x, nearest, MPFR_RNDN);
    const bool clear = mpfr_zero_p(off) || mpfr_get_exp(off) < -16;
    mpfr_get_z(z, nearest, MPFR_RNDN);
    mpfr_clear(nearest);
    mpfr_clear(off);
    return clear;
}

// The j of every form, b >= 0 (null for the others, whose roots are the conjugates).
class JValues {
  public:
    JValues(const std::vector<Form>& forms, std::int64_t d, mpfr_prec_t bits) {
        mpfr_t t1;
        mpfr_t t2;
        mpfr_init2(t1, bits);
        mpfr_init2(t2, bits);
        for (const Form& form : forms) {
            if (form.b < 0) {
                j_.push_back(nullptr);
                continue;
            }
            j_.push_back(new Complex(bits));
            JInvariant(*j_.back(), form.a, form.b, d, bits, t1, t2);
        }
        mpfr_clear(t1);
        mpfr_clear(t2);
    }
    JValues(const JValues&) = delete;
    JValues& operator=(const JValues&) = delete;
    ~JValues() {
        for (Complex* j : j_)
            delete j;
    }
    const std::vector<Complex*>& values() const { return j_; }

  private:
    std::vector<Complex*> j_;
};

// The precision that H_D's coefficients need: they are near the product of the
// |j| ~ exp(pi sqrt|D| / a), times at most 2^h.
double Precision(const std::vector<Form>& forms, std::int64_t d) {
    double bits = 64 + 2.0 * static_cast<double>(forms.size());
    for (const Form& form : forms)
        bits += std::numbers::pi * std::sqrt(static_cast<double>(-d)) /
                static_cast<double>(form.a) / std::numbers::ln2;
    return bits;
}

bool Hilbert(fmpz_poly_t h, const std::vector<Form>& forms, std::int64_t d, mpfr_prec_t bits) {
    const JValues j(forms, d, bits);
    Reals poly(forms.size() + 1, bits);
    Product(poly, forms, j.values(), d, bits);
    fmpz_poly_zero(h);
    mpz_t z;
    mpz_init(z);
    fmpz_t coefficient;
    fmpz_init(coefficient);
    bool clear = true;
    for (std::size_t i = 0; i < poly.size() && clear; ++i) {
        clear = Round(z, poly[i], bits);
        fmpz_set_mpz(coefficient, z);
        fmpz_poly_set_coeff_fmpz(h, static_cast<slong>(i), coefficient);
    }
    fmpz_clear(coefficient);
    mpz_clear(z);
    return clear;
}

int Jacobi(long a, long n) { // n odd and positive
    a %= n;
    if (a < 0)
        a += n;
    int sign = 1;
    while (a != 0) {
        while (a % 2 == 0) {
            a /= 2;
            if (n % 8 == 3 || n % 8 == 5)
                sign = -sign;
        }
        std::swap(a, n);
        if (a % 4 == 3 && n % 4 == 3)
            sign = -sign;
        a %= n;
    }
    return n == 1 ? sign : 0;
}

// The genus of a form: bit i set where the character of the prime discriminant primes[i] is -1
// on the numbers it represents. Each character is read off one represented number m that is odd
// and prime to D; a primitive form represents many.
unsigned Genus(const Form& form, std::int64_t d, const std::vector<int>& primes) {
    const long c =
        static_cast<long>((static_cast<std::int64_t>(form.b) * form.b - d) / (4 * form.a));
    for (long x = 0; x < 16; ++x)
        for (long y = -15; y < 16; ++y) {
            if (std::gcd(x, std::labs(y)) != 1)
                continue;
            const long m = form.a * x * x + form.b * x * y + c * y * y;
            if (m % 2 == 0 || std::gcd(m, static_cast<long>(-d)) != 1)
                continue;
            unsigned genus = 0;
            for (std::size_t i = 0; i < primes.size(); ++i) {
                const int p = primes[i];
                const long r = m % 8;
                const int character = p == -4   ? (m % 4 == 1 ? 1 : -1)
                                      : p == 8  ? (r == 1 || r == 7 ? 1 : -1)
                                      : p == -8 ? (r == 1 || r == 3 ? 1 : -1)
                                                : Jacobi(m, std::abs(p));
                if (character < 0)
                    genus |= 1u << i;
            }
            return genus;
        }
    return ~0u; // not reached for a primitive form
}

bool Genus(GenusFactor& factor, const std::vector<Form>& forms, std::int64_t d,
           const std::vector<int>& primes, mpfr_prec_t bits) {
    const std::size_t t = primes.size();
    const std::size_t genera = std::size_t{1} << (t - 1);
    std::map<unsigned, std::vector<std::size_t>> members; // genus -> forms
    for (std::size_t i = 0; i < forms.size(); ++i)
        members[Genus(forms[i], d, primes)].push_back(i);
    const std::size_t degree = forms.size() / genera;
    if (members.size() != genera || forms.size() % genera != 0)
        return false;
    const JValues j(forms, d, bits);
    std::vector<std::unique_ptr<Reals>> products;
    std::vector<unsigned> keys;
    for (const auto& [genus, which] : members) {
        if (which.size() != degree)
            return false;
        std::vector<Form> some;
        std::vector<Complex*> values;
        for (std::size_t i : which) {
            some.push_back(forms[i]);
            values.push_back(j.values()[i]);
        }
        products.push_back(std::make_unique<Reals>(degree + 1, bits));
        Product(*products.back(), some, values, d, bits);
        keys.push_back(genus);
    }
    // The principal genus's coefficient c = sum over S of a_S e_S, and the genus g's
    // conjugate of it sum a_S chi_S(g) e_S; so a_S = sum over g of chi_S(g) c_g / (2^(t-1) e_S).
    factor.subsets.clear();
    factor.coefficients.assign(degree + 1, {});
    mpfr_t sum;
    mpfr_t e;
    mpz_t z;
    mpfr_init2(sum, bits);
    mpfr_init2(e, bits);
    mpz_init(z);
    bool clear = true;
    for (unsigned subset = 0; subset < (1u << t) && clear; ++subset) {
        long product = 1;
        int negative = 0;
        for (std::size_t i = 0; i < t; ++i)
            if ((subset >> i & 1) != 0) {
                product *= primes[i];
                negative += primes[i] < 0 ? 1 : 0;
            }
        if (product < 0)
            continue; // its e_S is not real
        factor.subsets.push_back(subset);
        // e_S, with sqrt(p*) = i sqrt|p| for p* < 0: (-1)^(negative / 2) sqrt(P_S)
        mpfr_sqrt_ui(e, static_cast<unsigned long>(product), MPFR_RNDN);
        if (negative % 4 == 2)
            mpfr_neg(e, e, MPFR_RNDN);
        for (std::size_t k = 0; k <= degree && clear; ++k) {
            mpfr_set_ui(sum, 0, MPFR_RNDN);
            for (std::size_t g = 0; g < products.size(); ++g) {
                const bool minus = (std::popcount(keys[g] & subset) % 2) != 0;
                (minus ? mpfr_sub : mpfr_add)(sum, sum, (*products[g])[k], MPFR_RNDN);
            }
            mpfr_div(sum, sum, e, MPFR_RNDN);
            clear = Round(z, sum, bits);
            factor.coefficients[k].emplace_back(z);
        }
    }
    mpz_clear(z);
    mpfr_clear(sum);
    mpfr_clear(e);
    return clear;
}

} // namespace

bool HilbertClassPolynomial(fmpz_poly_t h, std::int64_t d) {
    const std::vector<Form> forms = ReducedForms(d);
    double bits = Precision(forms, d);
    for (int attempt = 0; attempt < 3; ++attempt, bits *= 1.5)
        if (Hilbert(h, forms, d, static_cast<mpfr_prec_t>(bits)))
            return true;
    return false;
}

bool GenusClassFactor(GenusFactor& factor, std::int64_t d, const std::vector<int>& primes) {
    if (primes.size() < 2 || primes.size() > 16)
        return false;
    const std::vector<Form> forms = ReducedForms(d);
    double bits = Precision(forms, d) + static_cast<double>(primes.size());
    for (int attempt = 0; attempt < 3; ++attempt, bits *= 1.5)
        if (Genus(factor, forms, d, primes, static_cast<mpfr_prec_t>(bits)))
            return true;
    return false;
}

bool GenusFactorMod(fmpz_poly_t h, const GenusFactor& factor, const std::vector<mpz_class>& roots,
                    const mpz_class& n) {
    std::vector<mpz_class> basis; // e_S mod n
    for (unsigned subset : factor.subsets) {
        mpz_class e = 1;
        for (std::size_t i = 0; i < roots.size(); ++i)
            if ((subset >> i & 1) != 0)
                e = e * roots[i] % n;
        basis.push_back(e);
    }
    mpz_class scale = mpz_class(1) << (roots.size() - 1);
    if (mpz_invert(scale.get_mpz_t(), scale.get_mpz_t(), n.get_mpz_t()) == 0)
        return false;
    fmpz_poly_zero(h);
    fmpz_t c;
    fmpz_init(c);
    for (std::size_t k = 0; k < factor.coefficients.size(); ++k) {
        mpz_class sum = 0;
        for (std::size_t s = 0; s < basis.size(); ++s)
            sum += factor.coefficients[k][s] * basis[s];
        sum = (sum % n + n) % n * scale % n;
        fmpz_set_mpz(c, sum.get_mpz_t());
        fmpz_poly_set_coeff_fmpz(h, static_cast<slong>(k), c);
    }
    fmpz_clear(c);
    return true;
}

} // namespace zintrova::prover
