#include "arithmetic/proof/prover/ecpp_curve.hpp"

#include "arithmetic/proof/prover/ecpp_discriminants.hpp"
#include "arithmetic/proof/prover/ecpp_genus_factor.hpp"
#include "arithmetic/proof/prover/ecpp_hilbert_polynomial.hpp"
#include "arithmetic/proof/prover/ecpp_modular.hpp"
#include "arithmetic/proof/prover/ecpp_polynomial_root.hpp"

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
    GenusFactor split;            // where genus
    std::vector<mpz_class> whole; // where not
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
    auto factor = std::make_shared<ClassFactor>();
    factor->genus = GenusClassFactor(factor->split, d, primes);
    if (!factor->genus && !HilbertClassPolynomial(factor->whole, d))
        return nullptr;
    std::lock_guard lock(mutex);
    return known.emplace(d, std::move(factor)).first->second;
}

// The class polynomial's factor mod n into h: H_D itself, or its factor over the genus field
// at square roots of D's prime discriminants, whichever they are.
bool ClassFactorMod(std::vector<mpz_class>& h, std::int64_t d, const mpz_class& n) {
    const std::vector<int> primes = PrimeDiscriminants(static_cast<int>(-d));
    const std::shared_ptr<const ClassFactor> factor = KnownFactor(d, primes);
    if (factor == nullptr)
        return false;
    if (!factor->genus) {
        h = factor->whole;
        return true;
    }
    std::vector<mpz_class> roots(primes.size());
    for (std::size_t i = 0; i < primes.size(); ++i)
        if (!SquareRootMod(roots[i], mpz_class(primes[i]), n))
            return false;
    return GenusFactorMod(h, factor->split, roots, n);
}

} // namespace

bool FindCurve(const EcppStep& step, EcppCurve& curve) {
    const mpz_class& n = step.n;
    gmp_randclass random(gmp_randinit_default);
    // d is small enough for a long on every system (Windows' is 32 bits).
    random.seed(n + static_cast<long>(step.d));
    mpz_class k; // the curve y^2 = x^3 + 3k x + 2k has j = 1728 k / (1 + k)
    if (step.d != -3 && step.d != -4) {
        std::vector<mpz_class> h;
        mpz_class j;
        const bool rooted = ClassFactorMod(h, step.d, n) && PolynomialRoot(h, n, random, j);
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
