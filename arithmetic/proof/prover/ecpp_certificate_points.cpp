#include "arithmetic/proof/prover/ecpp_certificate_points.hpp"

#include "arithmetic/proof/prover/montgomery_residues.hpp"

#include <cstddef>
#include <vector>

namespace zintrova::prover {
namespace {

// (X : Y : Z) with a Z^4 beside it, for a doubling of 3 products and 5 squares where plain
// Jacobian coordinates take 2 and 8 (11% less in all, the sums paying 2 squares and a product
// more for it).
struct Jacobian {
    Residue x;
    Residue y;
    Residue z;
    Residue az4;
};

// A point of the curve other than infinity, in Montgomery's form.
struct Point {
    Residue x;
    Residue y;
};

// The steps of one multiplication, on residues in Montgomery's form, with the scratch they
// need, kept from step to step so that a step allocates nothing.
class Steps {
  public:
    Steps(const mpz_class& n, const mpz_class& a) : field_(n), a_(field_.From(a)) {
        for (Residue* r : {&xx_, &yy_, &yyyy_, &zz_, &s_, &m_, &u2_, &h_, &hh_, &i_, &j_, &v_})
            *r = field_.Zero();
    }

    Point From(const AffinePoint& p) const { return {field_.From(p.x), field_.From(p.y)}; }
    Jacobian FromAffine(const Point& p) const { return {p.x, p.y, field_.From(1), a_}; }
    AffinePoint Value(const Point& p) { return {field_.Value(p.x), field_.Value(p.y)}; }

    // r = 2 r: Cohen, Miyaji and Ono's doubling in modified Jacobian coordinates, for any a.
    // Z3 = 2 Y1 Z1.
    void Double(Jacobian& r) {
        Sqr(xx_, r.x);
        Sqr(yy_, r.y);
        Sqr(yyyy_, yy_);
        // s = 4 X1 YY, m = 3 XX + a Z1^4
        Add(s_, r.x, yy_);
        Sqr(s_, s_);
        Sub(s_, s_, xx_);
        Sub(s_, s_, yyyy_);
        Add(s_, s_, s_);
        Add(m_, xx_, xx_);
        Add(m_, m_, xx_);
        Add(m_, m_, r.az4);
        Mul(r.z, r.y, r.z);
        Add(r.z, r.z, r.z);
        Sqr(r.x, m_);
        Sub(r.x, r.x, s_);
        Sub(r.x, r.x, s_);
        Sub(s_, s_, r.x);
        Mul(r.y, m_, s_);
        // 8 YYYY; then a Z3^4 = 16 YYYY a Z1^4
        Add(yyyy_, yyyy_, yyyy_);
        Add(yyyy_, yyyy_, yyyy_);
        Add(yyyy_, yyyy_, yyyy_);
        Sub(r.y, r.y, yyyy_);
        Mul(r.az4, yyyy_, r.az4);
        Add(r.az4, r.az4, r.az4);
    }

    // r = r + d, d affine: EFD's madd-2007-bl. Z3 = 2 Z1 H, H = x(d) Z1^2 - X1.
    void Add(Jacobian& r, const Point& d) {
        Sqr(zz_, r.z);
        Mul(u2_, d.x, zz_);
        Mul(s_, d.y, r.z);
        Mul(s_, s_, zz_);
        Sub(h_, u2_, r.x);
        Sqr(hh_, h_);
        Add(i_, hh_, hh_);
        Add(i_, i_, i_);
        Mul(j_, h_, i_);
        Sub(m_, s_, r.y);
        Add(m_, m_, m_);
        Mul(v_, r.x, i_);
        Add(r.z, r.z, h_);
        Sqr(r.z, r.z);
        Sub(r.z, r.z, zz_);
        Sub(r.z, r.z, hh_);
        Sqr(r.x, m_);
        Sub(r.x, r.x, j_);
        Sub(r.x, r.x, v_);
        Sub(r.x, r.x, v_);
        Sub(v_, v_, r.x);
        Mul(v_, m_, v_);
        Mul(j_, r.y, j_);
        Add(j_, j_, j_);
        Sub(r.y, v_, j_);
        Sqr(zz_, r.z);
        Sqr(zz_, zz_);
        Mul(r.az4, zz_, a_);
    }

    // The affine point of r, where its Z is a unit mod n.
    bool ToAffine(const Jacobian& r, Point& point) {
        if (!field_.Invert(zz_, r.z))
            return false;
        point = {field_.Zero(), field_.Zero()};
        Sqr(s_, zz_);
        Mul(point.x, r.x, s_);
        Mul(s_, s_, zz_);
        Mul(point.y, r.y, s_);
        return true;
    }

    // Each point its affine form, for one inverse in all (Montgomery's trick); false where a Z
    // is not a unit mod n.
    bool ToAffine(const std::vector<Jacobian>& points, std::vector<Point>& affine) {
        std::vector<Residue> products(points.size());
        Residue product = field_.From(1);
        for (std::size_t i = 0; i < points.size(); ++i) {
            Mul(product, product, points[i].z);
            products[i] = product;
        }
        if (!field_.Invert(product, product))
            return false;
        affine.assign(points.size(), Point{field_.Zero(), field_.Zero()});
        for (std::size_t i = points.size(); i-- > 0;) {
            // product is now 1 / (Z_0 ... Z_i); times Z_0 ... Z_(i-1) it is 1 / Z_i.
            if (i > 0)
                Mul(zz_, product, products[i - 1]);
            else
                zz_ = product;
            Mul(product, product, points[i].z);
            Sqr(s_, zz_);
            Mul(affine[i].x, points[i].x, s_);
            Mul(s_, s_, zz_);
            Mul(affine[i].y, points[i].y, s_);
        }
        return true;
    }

  private:
    void Mul(Residue& r, const Residue& a, const Residue& b) { field_.Mul(r, a, b); }
    void Sqr(Residue& r, const Residue& a) { field_.Sqr(r, a); }
    void Add(Residue& r, const Residue& a, const Residue& b) { field_.Add(r, a, b); }
    void Sub(Residue& r, const Residue& a, const Residue& b) { field_.Sub(r, a, b); }

    MontgomeryResidues field_;
    Residue a_;
    Residue xx_, yy_, yyyy_, zz_, s_, m_, u2_, h_, hh_, i_, j_, v_;
};

// The window, in bits, with the fewest sums: the table's 2^(w-1) points and its two inverses
// (about as dear as 40 sums) against one sum for every w + 1 bits of k.
unsigned Window(std::size_t bits) {
    unsigned best = 1;
    double fewest = static_cast<double>(bits) / 2;
    for (unsigned w = 2; w <= 7; ++w) {
        const double sums = (1u << (w - 1)) + 40.0 + static_cast<double>(bits) / (w + 1);
        if (sums < fewest) {
            fewest = sums;
            best = w;
        }
    }
    return best;
}

// p, 3p, ..., (2^w - 1) p, affine; false where one of them is not shown to be a point.
bool OddMultiples(Steps& steps, const Point& p, unsigned w, std::vector<Point>& table) {
    table.assign(1, p);
    if (w == 1)
        return true;
    Jacobian twice = steps.FromAffine(p);
    steps.Double(twice);
    Point two;
    if (!steps.ToAffine(twice, two))
        return false;
    std::vector<Jacobian> odd(std::size_t{1} << (w - 1), steps.FromAffine(p));
    for (std::size_t i = 1; i < odd.size(); ++i) {
        odd[i] = odd[i - 1];
        steps.Add(odd[i], two);
    }
    odd.erase(odd.begin());
    std::vector<Point> rest;
    if (!steps.ToAffine(odd, rest))
        return false;
    table.insert(table.end(), rest.begin(), rest.end());
    return true;
}

// k p for k >= 1, from the top bit down, a window of up to w bits ending in a 1 at a time. Each
// sum adds an odd multiple below 2^w to an even one, their sum at most k, and each doubling's
// result is at most k: where p's order is above k and 2^w, no sum meets equal or opposite points
// and no step the point at infinity, so that over a prime n the result is always shown.
bool MultipleOf(Steps& steps, const Point& p, const mpz_class& k, Jacobian& product) {
    const std::size_t bits = mpz_sizeinbase(k.get_mpz_t(), 2);
    const unsigned w = Window(bits);
    std::vector<Point> table;
    if (!OddMultiples(steps, p, w, table))
        return false;
    const auto bit = [&](std::ptrdiff_t at) { return mpz_tstbit(k.get_mpz_t(), at) != 0; };
    bool started = false;
    for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(bits) - 1; i >= 0;) {
        if (!bit(i)) {
            steps.Double(product);
            --i;
            continue;
        }
        std::ptrdiff_t low = i - static_cast<std::ptrdiff_t>(w) + 1;
        if (low < 0)
            low = 0;
        while (!bit(low))
            ++low;
        std::size_t odd = 0;
        for (std::ptrdiff_t b = i; b >= low; --b) {
            odd = 2 * odd + (bit(b) ? 1 : 0);
            if (started)
                steps.Double(product);
        }
        const Point& d = table[odd / 2];
        if (started) {
            steps.Add(product, d);
        } else {
            product = steps.FromAffine(d);
            started = true;
        }
        i = low - 1;
    }
    return true;
}

} // namespace

bool CertificateCurve::Multiple(const AffinePoint& p, const mpz_class& k,
                                AffinePoint& product) const {
    if (k < 1)
        return false;
    Steps steps(n_, a_);
    Jacobian r;
    Point affine;
    if (!MultipleOf(steps, steps.From(p), k, r) || !steps.ToAffine(r, affine))
        return false;
    product = steps.Value(affine);
    return true;
}

bool CertificateCurve::Annihilates(const AffinePoint& p, const mpz_class& k) const {
    AffinePoint before;
    if (!Multiple(p, k - 1, before))
        return false;
    mpz_class minusY = p.y == 0 ? mpz_class(0) : n_ - p.y;
    return before.x == p.x && before.y == minusY;
}

} // namespace zintrova::prover
