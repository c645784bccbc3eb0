#include "arithmetic/proof/prover/ecpp_modular.hpp"

#include "arithmetic/proof/prover/small_base_power.hpp"

namespace zintrova::prover {
namespace {

// x^e mod n for 0 <= x < n, by the word's power where x or -x mod n is a word, as the
// discriminants' small primes are: (-w)^e is w^e, negated for odd e.
mpz_class PowerMod(const mpz_class& x, const mpz_class& e, const mpz_class& n) {
    const bool odd = mpz_odd_p(n.get_mpz_t()) != 0 && n > 1;
    if (odd && mpz_size(x.get_mpz_t()) <= 1)
        return SmallBasePower(mpz_getlimbn(x.get_mpz_t(), 0), e, n);
    const mpz_class minus = n - x;
    if (odd && mpz_size(minus.get_mpz_t()) <= 1) {
        const mpz_class power = SmallBasePower(mpz_getlimbn(minus.get_mpz_t(), 0), e, n);
        return mpz_odd_p(e.get_mpz_t()) != 0 && power != 0 ? mpz_class(n - power) : power;
    }
    mpz_class power;
    mpz_powm(power.get_mpz_t(), x.get_mpz_t(), e.get_mpz_t(), n.get_mpz_t());
    return power;
}

} // namespace

SquareRoots::SquareRoots(const mpz_class& n) : n_(n) {
    const mpz_class minusOne = n - 1;
    twos_ = mpz_scan1(minusOne.get_mpz_t(), 0);
    odd_ = minusOne >> twos_;
}

void SquareRoots::PrepareUnity() const {
    std::call_once(unityOnce_, [this] {
        if (twos_ == 1) { // z^((n - 1) / 2) is -1 for every non-residue z
            unity_ = n_ - 1;
            usable_ = true;
            return;
        }
        // One of the first few hundred numbers is a non-residue mod a prime.
        for (mpz_class z = 2; z < 1000; ++z)
            if (mpz_jacobi(z.get_mpz_t(), n_.get_mpz_t()) == -1) {
                unity_ = PowerMod(z, odd_, n_);
                usable_ = true;
                break;
            }
    });
}

namespace {

// Cipolla's root of x mod n: (t + w)^((n + 1) / 2) in F_n[w] / (w^2 - (t^2 - x)), for the least
// t with t^2 - x no square, costs some three powers mod n whatever the power of 2 in n - 1, where
// Tonelli and Shanks' loop takes about e^2 / 4 products more for 2^e: for n = k 2^3000 + 1, the
// first level's thirty roots took a minute. t^2 - x is small for the small x the proof roots, so
// a product by t or by it is one pass over the limbs.
bool CipollaRoot(mpz_class& root, const mpz_class& x, const mpz_class& n) {
    mpz_class t = 0;
    mpz_class w;
    do {
        if (++t > 100000)
            return false; // n is no prime
        w = t * t - x;
        mpz_mod(w.get_mpz_t(), w.get_mpz_t(), n.get_mpz_t());
        if (w == 0) {
            root = t;
            return true;
        }
    } while (mpz_jacobi(w.get_mpz_t(), n.get_mpz_t()) != -1);
    if (2 * w > n)
        w -= n; // small either way, as t^2 - x is for x near 0 or near n
    const mpz_class e = (n + 1) / 2;
    mpz_class u = 1; // u + v w, the power so far
    mpz_class v = 0;
    mpz_class uu;
    for (mp_bitcnt_t bit = mpz_sizeinbase(e.get_mpz_t(), 2); bit-- > 0;) {
        uu = u * u + w * (v * v);
        v = 2 * u * v;
        mpz_mod(u.get_mpz_t(), uu.get_mpz_t(), n.get_mpz_t());
        mpz_mod(v.get_mpz_t(), v.get_mpz_t(), n.get_mpz_t());
        if (mpz_tstbit(e.get_mpz_t(), bit) != 0) {
            uu = u * t + v * w;
            v = u + v * t;
            mpz_mod(u.get_mpz_t(), uu.get_mpz_t(), n.get_mpz_t());
            mpz_mod(v.get_mpz_t(), v.get_mpz_t(), n.get_mpz_t());
        }
    }
    root = u;
    return v == 0 && u * u % n == x;
}

} // namespace

bool SquareRoots::Root(mpz_class& root, const mpz_class& a) const {
    mpz_class x;
    mpz_fdiv_r(x.get_mpz_t(), a.get_mpz_t(), n_.get_mpz_t());
    if (x == 0) {
        root = 0;
        return true;
    }
    // Cipolla's costs about 2.5 powers; Tonelli and Shanks' one power and e^2 / 4 products.
    const auto bits = mpz_sizeinbase(n_.get_mpz_t(), 2);
    if (twos_ * twos_ > 20 * bits)
        return CipollaRoot(root, x, n_);
    // r = x^((odd + 1) / 2), and t = r^2 / x = x^odd, whose 2-power order the loop halves.
    mpz_class r = PowerMod(x, (odd_ + 1) / 2, n_);
    mpz_class t;
    if (mpz_invert(t.get_mpz_t(), x.get_mpz_t(), n_.get_mpz_t()) == 0)
        return false;
    t = r * r % n_ * t % n_;
    mpz_class c;
    if (t != 1) {
        PrepareUnity();
        if (!usable_)
            return false;
        c = unity_;
    }
    mp_bitcnt_t m = twos_;
    while (t != 1) {
        // the least i with t^(2^i) = 1
        mp_bitcnt_t i = 0;
        mpz_class square = t;
        while (square != 1) {
            square = square * square % n_;
            if (++i == m)
                return false; // x is no square mod n, or n is no prime
        }
        mpz_class b = c;
        for (mp_bitcnt_t k = 0; k + 1 < m - i; ++k)
            b = b * b % n_;
        m = i;
        c = b * b % n_;
        t = t * c % n_;
        r = r * b % n_;
    }
    root = r;
    return r * r % n_ == x;
}

bool SquareRootMod(mpz_class& root, const mpz_class& a, const mpz_class& n) {
    return SquareRoots(n).Root(root, a);
}

bool Cornacchia(mpz_class& u, mpz_class& v, const mpz_class& n, std::int64_t d,
                const mpz_class& rootOfD) {
    mpz_class b = rootOfD;
    // b must have d's parity; n - b has the other one, and the same square.
    if (mpz_odd_p(b.get_mpz_t()) != (d % 2 != 0 ? 1 : 0))
        b = n - b;
    mpz_class a = 2 * n;
    const mpz_class four = 4 * n;
    mpz_class limit;
    mpz_sqrt(limit.get_mpz_t(), four.get_mpz_t());
    mpz_class r;
    while (b > limit) {
        mpz_tdiv_r(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
        mpz_swap(a.get_mpz_t(), b.get_mpz_t());
        mpz_swap(b.get_mpz_t(), r.get_mpz_t());
    }
    mpz_class c = four - b * b;
    const mpz_class absD(static_cast<long>(-d));
    if (mpz_divisible_p(c.get_mpz_t(), absD.get_mpz_t()) == 0)
        return false;
    mpz_divexact(c.get_mpz_t(), c.get_mpz_t(), absD.get_mpz_t());
    if (mpz_perfect_square_p(c.get_mpz_t()) == 0)
        return false;
    mpz_sqrt(v.get_mpz_t(), c.get_mpz_t());
    u = b;
    return true;
}

mpz_class FourthRootBound(const mpz_class& n) {
    // r = floor(n^(1/4)) < n^(1/4) + 1, so (r + 2)^2 > (n^(1/4) + 1)^2.
    mpz_class r;
    mpz_root(r.get_mpz_t(), n.get_mpz_t(), 4);
    return (r + 2) * (r + 2);
}

} // namespace zintrova::prover
