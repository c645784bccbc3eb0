#pragma once
// The multiples of a point that the certificate's check takes, on y^2 = x^3 + a x + b modulo n,
// where n is only known to be prime once the check is done. The sums and doublings are taken
// in Jacobian coordinates (X : Y : Z), the affine point (X / Z^2, Y / Z^3), so that a step costs
// a few products and no inverse; the sums add a point of a small table of affine odd multiples,
// taken over the bits of k a window at a time.
//
// Modulo each prime p dividing n the formulas are the curve's own as long as the Z they give is
// not 0 mod p; a Z of 0 mod p stays 0 mod p in every later step, whatever the formulas then
// compute. So a result whose Z is a unit mod n was reached by the curve's own arithmetic modulo
// every such p, and is not the point at infinity modulo any of them. That is what the affine
// check's "each denominator invertible" said, for one gcd at the end instead of an inverse at
// every step.

#include <gmpxx.h>

namespace zintrova::prover {

/// A point of the curve other than the point at infinity, its coordinates reduced mod n.
struct AffinePoint {
    mpz_class x;
    mpz_class y;
};

class CertificateCurve {
  public:
    /// The curve y^2 = x^3 + a x + b mod n, n odd, a reduced mod n; b is the point's to say.
    /// Both are held by reference.
    CertificateCurve(const mpz_class& n, const mpz_class& a) : n_(n), a_(a) {}

    /// k p for k >= 1, where it is shown to be a point other than infinity modulo every prime
    /// factor of n (its Z a unit mod n); false where it is not. Where n is prime and p's order
    /// is above both k and 127, it always is.
    bool Multiple(const AffinePoint& p, const mpz_class& k, AffinePoint& product) const;

    /// True where k p is the point at infinity modulo every prime factor of n, for k >= 2:
    /// (k - 1) p is shown to be a point, by Multiple's rule, and it is -p.
    bool Annihilates(const AffinePoint& p, const mpz_class& k) const;

  private:
    const mpz_class& n_;
    const mpz_class& a_;
};

} // namespace zintrova::prover
