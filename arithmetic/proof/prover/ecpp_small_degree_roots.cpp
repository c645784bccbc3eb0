#include "arithmetic/proof/prover/ecpp_small_degree_roots.hpp"

#include "arithmetic/proof/prover/ecpp_cube_roots.hpp"

namespace zintrova::prover {
namespace {

class Field {
  public:
    explicit Field(const mpz_class& n) : n_(n) {}
    const mpz_class& N() const { return n_; }
    mpz_class Reduce(const mpz_class& a) const {
        mpz_class r;
        mpz_fdiv_r(r.get_mpz_t(), a.get_mpz_t(), n_.get_mpz_t());
        return r;
    }
    // a / b; false where b has no inverse.
    bool Divide(mpz_class& r, const mpz_class& a, const mpz_class& b) const {
        mpz_class inverse;
        if (mpz_invert(inverse.get_mpz_t(), b.get_mpz_t(), n_.get_mpz_t()) == 0)
            return false;
        r = Reduce(a * inverse);
        return true;
    }

  private:
    const mpz_class& n_;
};

// A root of y^3 + p y + q with three distinct roots mod n. Where n = 1 mod 3, y = u - p / (3u)
// for u^3 = -q/2 + sqrt(R), R = q^2/4 + p^3/27. Where n = 2 mod 3, R = -3 (delta/18)^2 for
// delta^2 the discriminant -4p^3 - 27q^2, so that A = -q/2 + (delta/18) t lies in F_n(t),
// t^2 = -3, of norm c^3, c = -p/3; then A / (c z), z^3 = A^2 / c^3 of norm 1, is a cube root u
// of A, and y = u + conj(u) = 2 (x (-q/2) + 3 y delta/18) / c for z = x + y t.
bool DepressedCubicRoot(const Field& field, const SquareRoots& squareRoots, const mpz_class& p,
                        const mpz_class& q, mpz_class& y) {
    const mpz_class& n = field.N();
    mpz_class halfQ;
    mpz_class c;
    if (!field.Divide(halfQ, q, 2) || !field.Divide(c, -p, 3))
        return false;
    if (p == 0)
        return CubeRootMod(y, -q, n);
    if (mpz_fdiv_ui(n.get_mpz_t(), 3) == 1) {
        mpz_class r;
        mpz_class s;
        if (!field.Divide(r, p * p * p, 27) || !squareRoots.Root(s, halfQ * halfQ + r))
            return false;
        mpz_class a = field.Reduce(s - halfQ);
        if (a == 0)
            a = field.Reduce(-s - halfQ);
        mpz_class u;
        mpz_class v;
        if (!CubeRootMod(u, a, n) || !field.Divide(v, c, u))
            return false;
        y = field.Reduce(u + v);
        return true;
    }
    mpz_class delta;
    mpz_class beta;
    if (!squareRoots.Root(delta, -4 * p * p * p - 27 * q * q) || !field.Divide(beta, delta, 18))
        return false;
    const mpz_class alpha = field.Reduce(-halfQ);
    TorusElement b;
    const mpz_class cube = field.Reduce(c * c * c);
    TorusElement z;
    if (!field.Divide(b.x, alpha * alpha - 3 * beta * beta, cube) ||
        !field.Divide(b.y, 2 * alpha * beta, cube) || !TorusCubeRoot(z, b, n))
        return false;
    return field.Divide(y, 2 * (alpha * z.x + 3 * beta * z.y), c);
}

// x^3 + a x^2 + b x + c, x = y - a/3.
bool CubicRoot(const Field& field, const SquareRoots& squareRoots, const mpz_class& c,
               const mpz_class& b, const mpz_class& a, mpz_class& x) {
    mpz_class third;
    if (!field.Divide(third, a, 3))
        return false;
    const mpz_class p = field.Reduce(b - a * third);
    const mpz_class q = field.Reduce(2 * third * third * third - b * third + c);
    mpz_class y;
    if (!DepressedCubicRoot(field, squareRoots, p, q, y))
        return false;
    x = field.Reduce(y - third);
    return true;
}

// A root of z^2 + b z + c that is itself a square, where all its roots are.
bool QuadraticRoot(const Field& field, const SquareRoots& squareRoots, const mpz_class& b,
                   const mpz_class& c, mpz_class& z) {
    mpz_class s;
    return squareRoots.Root(s, b * b - 4 * c) && field.Divide(z, s - b, 2);
}

// x^4 + a x^3 + b x^2 + c x + d, x = y - a/4: y^4 + p y^2 + q y + r is (y^2 + m)^2 less
// (2m - p) y^2 - q y + m^2 - r, a square (s y - q/(2s))^2, s^2 = 2m - p, where m is a root of the
// resolvent cubic m^3 - (p/2) m^2 - r m + p r/2 - q^2/8; a root is then one of
// y^2 - s y + m + q/(2s). Where q = 0, y^2 is a root of z^2 + p z + r.
bool QuarticRoot(const Field& field, const SquareRoots& squareRoots,
                 const std::vector<mpz_class>& coefficients, mpz_class& x) {
    const mpz_class& a = coefficients[3];
    const mpz_class& b = coefficients[2];
    const mpz_class& c = coefficients[1];
    const mpz_class& d = coefficients[0];
    mpz_class quarter;
    if (!field.Divide(quarter, a, 4))
        return false;
    const mpz_class quarter2 = field.Reduce(quarter * quarter);
    const mpz_class p = field.Reduce(b - 6 * quarter2);
    const mpz_class q = field.Reduce(8 * quarter2 * quarter - 2 * b * quarter + c);
    const mpz_class r = field.Reduce(-3 * quarter2 * quarter2 + b * quarter2 - c * quarter + d);
    mpz_class y;
    if (q == 0) {
        mpz_class z;
        if (!QuadraticRoot(field, squareRoots, p, r, z) || !squareRoots.Root(y, z))
            return false;
    } else {
        mpz_class halfP;
        mpz_class constant;
        mpz_class m;
        mpz_class s;
        mpz_class shift;
        if (!field.Divide(halfP, p, 2) || !field.Divide(constant, 4 * p * r - q * q, 8) ||
            !CubicRoot(field, squareRoots, constant, field.Reduce(-r), field.Reduce(-halfP), m) ||
            !squareRoots.Root(s, 2 * m - p) || !field.Divide(shift, q, 2 * s) ||
            !QuadraticRoot(field, squareRoots, field.Reduce(-s), field.Reduce(m + shift), y))
            return false;
    }
    x = field.Reduce(y - quarter);
    return true;
}

} // namespace

bool SmallDegreeRoot(const std::vector<mpz_class>& coefficients, const mpz_class& n,
                     const SquareRoots& squareRoots, mpz_class& root) {
    const Field field(n);
    if (coefficients.size() == 4)
        return CubicRoot(field, squareRoots, coefficients[0], coefficients[1], coefficients[2],
                         root);
    if (coefficients.size() == 5)
        return QuarticRoot(field, squareRoots, coefficients, root);
    return false;
}

} // namespace zintrova::prover
