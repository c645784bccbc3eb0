#include "arithmetic/proof/prover/ecpp_cube_roots.hpp"

namespace zintrova::prover {
namespace {

// The residues mod n that are not 0, a cyclic group of order n - 1.
class Residues {
  public:
    using Element = mpz_class;
    explicit Residues(const mpz_class& n) : n_(n), order_(n - 1) {}
    const mpz_class& Order() const { return order_; }
    Element One() const { return 1; }
    Element Multiply(const Element& a, const Element& b) const { return a * b % n_; }
    Element Power(const Element& a, const mpz_class& e) const {
        Element r;
        mpz_powm(r.get_mpz_t(), a.get_mpz_t(), e.get_mpz_t(), n_.get_mpz_t());
        return r;
    }
    bool Inverse(Element& r, const Element& a) const {
        return mpz_invert(r.get_mpz_t(), a.get_mpz_t(), n_.get_mpz_t()) != 0;
    }
    bool Equal(const Element& a, const Element& b) const { return a == b; }
    // The j-th of the elements tried for one that is no cube.
    bool Candidate(Element& r, unsigned long j) const {
        r = j + 2;
        return r < n_;
    }

  private:
    const mpz_class& n_;
    mpz_class order_;
};

// The elements of norm 1 of F_n(t), t^2 = -3: a cyclic group of order n + 1 where n = 2 mod 3.
class Torus {
  public:
    using Element = TorusElement;
    explicit Torus(const mpz_class& n) : n_(n), order_(n + 1) {}
    const mpz_class& Order() const { return order_; }
    Element One() const { return {1, 0}; }
    Element Multiply(const Element& a, const Element& b) const {
        return {(a.x * b.x - 3 * a.y * b.y) % n_, (a.x * b.y + a.y * b.x) % n_};
    }
    // By the Lucas sequence V_k = a^k + conj(a)^k, two products a bit: V_2k = V_k^2 - 2 and
    // V_2k+1 = V_k V_k+1 - V_1; then a^e = V_e / 2 + y (2 V_e+1 - V_1 V_e) / (V_1^2 - 4) t,
    // V_1^2 - 4 = -12 y^2.
    Element Power(const Element& a, const mpz_class& e) const {
        const mpz_class v1 = 2 * a.x % n_;
        mpz_class low = 2;
        mpz_class high = v1;
        for (std::size_t i = mpz_sizeinbase(e.get_mpz_t(), 2); i-- > 0;) {
            if (mpz_tstbit(e.get_mpz_t(), i) != 0) {
                low = (low * high - v1) % n_;
                high = (high * high - 2) % n_;
            } else {
                high = (low * high - v1) % n_;
                low = (low * low - 2) % n_;
            }
        }
        mpz_class denominator = 12 * a.y % n_;
        if (mpz_invert(denominator.get_mpz_t(), denominator.get_mpz_t(), n_.get_mpz_t()) == 0) {
            // a = +-1, or n is not prime: the power by products alone
            Element r = One();
            for (std::size_t i = mpz_sizeinbase(e.get_mpz_t(), 2); i-- > 0;) {
                r = Multiply(r, r);
                if (mpz_tstbit(e.get_mpz_t(), i) != 0)
                    r = Multiply(r, a);
            }
            return Normal(r);
        }
        const mpz_class half = (n_ + 1) / 2;
        return Normal({low * half, (v1 * low - 2 * high) % n_ * denominator});
    }
    bool Inverse(Element& r, const Element& a) const {
        r = {a.x, -a.y}; // the conjugate, where the norm is 1
        return true;
    }
    bool Equal(const Element& a, const Element& b) const {
        const Element u = Normal(a);
        const Element v = Normal(b);
        return u.x == v.x && u.y == v.y;
    }
    // (1 + j t) / (1 - j t) = (1 - 3 j^2 + 2 j t) / (1 + 3 j^2), of norm 1.
    bool Candidate(Element& r, unsigned long j) const {
        const mpz_class jj(j + 1);
        mpz_class scale = (1 + 3 * jj * jj) % n_;
        if (mpz_invert(scale.get_mpz_t(), scale.get_mpz_t(), n_.get_mpz_t()) == 0)
            return false;
        r = Normal({(1 - 3 * jj * jj) * scale, 2 * jj * scale});
        return true;
    }
    Element Normal(const Element& a) const {
        Element r;
        mpz_fdiv_r(r.x.get_mpz_t(), a.x.get_mpz_t(), n_.get_mpz_t());
        mpz_fdiv_r(r.y.get_mpz_t(), a.y.get_mpz_t(), n_.get_mpz_t());
        return r;
    }

  private:
    const mpz_class& n_;
    mpz_class order_;
};

template <class Group>
typename Group::Element Cube(const Group& group, const typename Group::Element& a) {
    return group.Multiply(group.Multiply(a, a), a);
}

// A generator of the group's 3-part, of order 3^k: z^s for z no cube; false where none was
// found among the first candidates.
template <class Group>
bool ThreePartGenerator(const Group& group, const mpz_class& s, const mpz_class& third,
                        typename Group::Element& generator) {
    typename Group::Element z;
    for (unsigned long j = 0; j < 200; ++j)
        if (group.Candidate(z, j) && !group.Equal(group.Power(z, third), group.One())) {
            generator = group.Power(z, s);
            return true;
        }
    return false;
}

// L with target = generator^L, generator of order 3^k, digit by digit in base 3: the digit at
// 3^i is the order-3 element (target generator^-(L mod 3^i))^(3^(k-1-i)), as a power of
// generator^(3^(k-1)); false where target is not in the 3-part.
template <class Group>
bool ThreePartLogarithm(const Group& group, const typename Group::Element& generator,
                        unsigned long k, const typename Group::Element& target,
                        mpz_class& logarithm) {
    using Element = typename Group::Element;
    mpz_class power;
    mpz_ui_pow_ui(power.get_mpz_t(), 3, k - 1);
    const Element unity = group.Power(generator, power);
    const Element unity2 = group.Multiply(unity, unity);
    Element step; // generator^-(3^i)
    group.Inverse(step, generator);
    Element rest = target;
    logarithm = 0;
    mpz_class place = 1;
    for (unsigned long i = 0; i < k; ++i) {
        mpz_ui_pow_ui(power.get_mpz_t(), 3, k - 1 - i);
        const Element digit = group.Power(rest, power);
        int d = 0;
        if (!group.Equal(digit, group.One()))
            d = group.Equal(digit, unity) ? 1 : group.Equal(digit, unity2) ? 2 : -1;
        if (d < 0)
            return false;
        logarithm += d * place;
        for (int j = 0; j < d; ++j)
            rest = group.Multiply(rest, step);
        place *= 3;
        step = Cube(group, step);
    }
    return group.Equal(rest, group.One());
}

// Adleman, Manders and Miller's cube root in a cyclic group of order 3^k s, 3 not dividing s:
// r = a^(1/3 mod s) is a cube root up to an element of the 3-part, r^3 / a, whose logarithm
// there puts r right.
template <class Group>
bool CubeRoot(const Group& group, const typename Group::Element& a, typename Group::Element& root) {
    using Element = typename Group::Element;
    mpz_class s = group.Order();
    unsigned long k = 0;
    while (mpz_divisible_ui_p(s.get_mpz_t(), 3) != 0) {
        s /= 3;
        ++k;
    }
    mpz_class e = 0;
    const mpz_class three = 3;
    if (s > 1 && mpz_invert(e.get_mpz_t(), three.get_mpz_t(), s.get_mpz_t()) == 0)
        return false;
    root = group.Power(a, e);
    Element inverse;
    if (!group.Inverse(inverse, a))
        return false;
    const Element error = group.Multiply(Cube(group, root), inverse);
    if (group.Equal(error, group.One()))
        return true;
    Element generator;
    Element target;
    mpz_class logarithm;
    if (k == 0 || !ThreePartGenerator(group, s, group.Order() / 3, generator) ||
        !group.Inverse(target, error) ||
        !ThreePartLogarithm(group, generator, k, target, logarithm) ||
        mpz_divisible_ui_p(logarithm.get_mpz_t(), 3) == 0) // a is no cube
        return false;
    root = group.Multiply(root, group.Power(generator, logarithm / 3));
    return group.Equal(Cube(group, root), a);
}

} // namespace

bool CubeRootMod(mpz_class& root, const mpz_class& a, const mpz_class& n) {
    mpz_class reduced;
    mpz_fdiv_r(reduced.get_mpz_t(), a.get_mpz_t(), n.get_mpz_t());
    const Residues group(n);
    if (reduced == 0 || !CubeRoot(group, reduced, root))
        return false;
    mpz_fdiv_r(root.get_mpz_t(), root.get_mpz_t(), n.get_mpz_t());
    return true;
}

bool TorusCubeRoot(TorusElement& root, const TorusElement& b, const mpz_class& n) {
    const Torus group(n);
    if (!CubeRoot(group, group.Normal(b), root))
        return false;
    root = group.Normal(root);
    return true;
}

} // namespace zintrova::prover
