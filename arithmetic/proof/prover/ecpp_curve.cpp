#include "arithmetic/proof/prover/ecpp_curve.hpp"

#include "arithmetic/proof/prover/ecpp_certificate_points.hpp"
#include "arithmetic/proof/prover/ecpp_discriminants.hpp"
#include "arithmetic/proof/prover/ecpp_genus_factor.hpp"
#include "arithmetic/proof/prover/ecpp_hilbert_polynomial.hpp"
#include "arithmetic/proof/prover/ecpp_modular.hpp"
#include "arithmetic/proof/prover/ecpp_polynomial_root.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace zintrova::prover {
namespace {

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
bool ClassFactorMod(std::vector<mpz_class>& h, const EcppStep& step) {
    const std::int64_t d = step.d;
    const mpz_class& n = step.n;
    const std::vector<int> primes = PrimeDiscriminants(static_cast<int>(-d));
    const std::shared_ptr<const ClassFactor> factor = KnownFactor(d, primes);
    if (factor == nullptr)
        return false;
    if (!factor->genus) {
        h = factor->whole;
        return true;
    }
    std::vector<mpz_class> roots = step.roots;
    if (roots.size() != primes.size()) {
        roots.resize(primes.size());
        for (std::size_t i = 0; i < primes.size(); ++i)
            if (!SquareRootMod(roots[i], mpz_class(primes[i]), n))
                return false;
    }
    return GenusFactorMod(h, factor->split, roots, n);
}

// The order of each twist of j = 0 and 1728 from its parameter's class alone, by the theorems
// of Ireland and Rosen (chapter 18, theorems 4 and 5): over a prime n = pi conj(pi), pi primary
// in Z[w] (w^2 = -1 - w, pi = 2 mod 3) or Z[i] (pi = 1 mod 2 + 2i),
//   y^2 = x^3 + c  has n + 1 + Tr(conj(chi) pi) points, chi = (4c / pi)_6;
//   y^2 = x^3 + a x has n + 1 - Tr(conj(chi) pi) points, chi = (-a / pi)_4.
// chi is found as the power (n - 1) / 6 or (n - 1) / 4 of its argument mod n, whose image of
// the unit it is, mod pi, tells which unit.
class UnitTwists {
  public:
    // For the trace t of the step's order, t^2 + 3y^2 = 4n (d = -3) or t^2 + 4y^2 = 4n (-4).
    UnitTwists(const mpz_class& n, std::int64_t d, const mpz_class& t) : eisenstein_(d == -3) {
        const mpz_class rest = 4 * n - t * t;
        const unsigned long divisor = eisenstein_ ? 3 : 4;
        if (rest <= 0 || !mpz_divisible_ui_p(rest.get_mpz_t(), divisor))
            return;
        mpz_class y = rest / divisor;
        if (!mpz_perfect_square_p(y.get_mpz_t()))
            return;
        mpz_sqrt(y.get_mpz_t(), y.get_mpz_t());
        // pi of trace t: (t + y) / 2 + y w, or t / 2 + y i.
        Element pi = eisenstein_ ? Element{(t + y) / 2, y} : Element{t / 2, y};
        const Element unit = eisenstein_ ? Element{1, 1} : Element{0, 1}; // 1 + w, i
        for (int k = 0; k < Units() && !Primary(pi); ++k)
            pi = Times(pi, unit);
        if (!Primary(pi) || mpz_divisible_p(pi.y.get_mpz_t(), n.get_mpz_t()) != 0)
            return;
        pi_ = pi;
        // The unit's image mod pi: its root of unity mod n, with w or i = -x / y.
        mpz_class image = -pi.x;
        mpz_class inverse = pi.y;
        mpz_invert(inverse.get_mpz_t(), inverse.get_mpz_t(), n.get_mpz_t());
        image = image * inverse % n;
        if (eisenstein_)
            image += 1;
        Element power{1, 0};
        mpz_class powerImage = 1;
        for (int k = 0; k < Units(); ++k) {
            units_.push_back(power);
            images_.push_back((powerImage % n + n) % n);
            power = Times(power, unit);
            powerImage = powerImage * image % n;
        }
    }

    // The curve's trace for a character chi mod n (the power of its argument), if it is one
    // of the units'.
    bool Trace(const mpz_class& chi, mpz_class& trace) const {
        for (std::size_t k = 0; k < units_.size(); ++k)
            if (images_[k] == chi) {
                const mpz_class tr = TraceOf(Times(Conjugate(units_[k]), pi_));
                trace = eisenstein_ ? mpz_class(-tr) : tr;
                return true;
            }
        return false;
    }

  private:
    struct Element { // x + y w or x + y i
        mpz_class x;
        mpz_class y;
    };
    int Units() const { return eisenstein_ ? 6 : 4; }
    Element Times(const Element& p, const Element& q) const {
        if (eisenstein_) // w^2 = -1 - w
            return {p.x * q.x - p.y * q.y, p.x * q.y + p.y * q.x - p.y * q.y};
        return {p.x * q.x - p.y * q.y, p.x * q.y + p.y * q.x};
    }
    Element Conjugate(const Element& p) const {
        return eisenstein_ ? Element{p.x - p.y, -p.y} : Element{p.x, -p.y};
    }
    mpz_class TraceOf(const Element& p) const {
        return eisenstein_ ? mpz_class(2 * p.x - p.y) : mpz_class(2 * p.x);
    }
    bool Primary(const Element& p) const {
        if (eisenstein_)
            return mpz_fdiv_ui(p.x.get_mpz_t(), 3) == 2 && mpz_fdiv_ui(p.y.get_mpz_t(), 3) == 0;
        return mpz_odd_p(p.x.get_mpz_t()) != 0 && mpz_even_p(p.y.get_mpz_t()) != 0 &&
               mpz_fdiv_ui(mpz_class(p.x + p.y).get_mpz_t(), 4) == 1;
    }

    bool eisenstein_;
    Element pi_;
    std::vector<Element> units_;    // empty where t gave no pi
    std::vector<mpz_class> images_; // theirs mod pi, in [0, n)
};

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
        const bool rooted = ClassFactorMod(h, step) && PolynomialRoot(h, n, random, j);
        mpz_class denominator = (1728 - j) % n;
        if (!rooted ||
            mpz_invert(denominator.get_mpz_t(), denominator.get_mpz_t(), n.get_mpz_t()) == 0)
            return false;
        k = j * denominator % n;
    }
    // The twist of y^2 = x^3 + a x + b by r = x0^3 + a x0 + b, (a r^2, b r^3), goes through
    // (x0 r, r^2) and needs no square root. For j = 0 and 1728 the curve's own parameter is
    // drawn at random too, as they have six and four twists.
    //
    // Over a prime n each class of twists has one order, and a class whose curve had the other
    // order is not tried again: r's class mod squares for any j but 0 and 1728. For those the
    // class of 4 b r^3 mod sixth powers, or of -a r^2 mod fourth powers (its power (n - 1) / 6
    // or (n - 1) / 4), tells each twist's order (UnitTwists), and only the one of the step's
    // order is tried: each draw had one chance in six (four) of it, six multiples on average
    // for j = 0. Were a told order ever wrong, the classes are tried each once as they come.
    const unsigned long twists = step.d == -3 ? 6 : step.d == -4 ? 4 : 2;
    const bool classes = mpz_divisible_ui_p(mpz_class(n - 1).get_mpz_t(), twists) != 0;
    const mpz_class power = (n - 1) / twists;
    std::vector<mpz_class> badClasses; // classes that have the other order
    std::optional<UnitTwists> units;
    if (twists > 2 && classes)
        units.emplace(n, step.d, step.t);
    bool unitsFailed = false;
    curve.multiples = 0;
    for (int draw = 0; draw < 256 && curve.multiples < 64; ++draw) {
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
        const mpz_class r2 = r * r % n;
        curve.a4 = a * r2 % n;
        mpz_class twist = mpz_jacobi(r.get_mpz_t(), n.get_mpz_t());
        mpz_class predicted;
        bool known = false;
        if (units) {
            const mpz_class argument =
                step.d == -3 ? mpz_class(4 * b * r2 % n * r % n) : mpz_class((n - curve.a4) % n);
            mpz_powm(twist.get_mpz_t(), argument.get_mpz_t(), power.get_mpz_t(), n.get_mpz_t());
            known = !unitsFailed && units->Trace(twist, predicted);
        }
        if ((known && predicted != step.t) ||
            std::find(badClasses.begin(), badClasses.end(), twist) != badClasses.end())
            continue;
        curve.x = x0 * r % n;
        curve.y = r2;
        ++curve.multiples;
        // The check's own arithmetic: the curve it accepts is the one found here.
        const CertificateCurve arithmetic(n, curve.a4);
        AffinePoint sp;
        if (!arithmetic.Multiple({curve.x, curve.y}, step.s, sp))
            continue;
        if (arithmetic.Annihilates(sp, step.q))
            return true;
        badClasses.push_back(twist);
        unitsFailed = unitsFailed || known;
    }
    return false;
}

} // namespace zintrova::prover
