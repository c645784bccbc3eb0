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
    // order is not tried again: r's class mod squares for any other j; for j = 0, b r^3's mod
    // sixth powers, b r^3 to the (n - 1) / 6; for j = 1728, a r^2's mod fourth powers. So j = 0
    // takes at most six multiples and 3.5 on average, where each draw had one chance in six of
    // the order, six on average (and j = 1728 at most four, where it took four).
    const unsigned long twists = step.d == -3 ? 6 : step.d == -4 ? 4 : 2;
    const bool classes = mpz_divisible_ui_p(mpz_class(n - 1).get_mpz_t(), twists) != 0;
    const mpz_class power = (n - 1) / twists;
    std::vector<mpz_class> badClasses; // classes that have the other order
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
        if (twists > 2 && classes) {
            const mpz_class parameter = step.d == -3 ? mpz_class(b * r2 % n * r % n) : curve.a4;
            mpz_powm(twist.get_mpz_t(), parameter.get_mpz_t(), power.get_mpz_t(), n.get_mpz_t());
        }
        if (std::find(badClasses.begin(), badClasses.end(), twist) != badClasses.end())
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
    }
    return false;
}

} // namespace zintrova::prover
