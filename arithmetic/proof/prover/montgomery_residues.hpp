#pragma once
// Residues mod an odd n in Montgomery's form, a R mod n with R = 2^(64 k) for n of k limbs, on
// GMP's mpn functions: a product reduced by Montgomery's REDC costs about one more product,
// where mpz_tdiv_r's division cost three (it made 70% of the certificate's check).

#include <gmp.h>
#include <gmpxx.h>
#include <vector>

namespace zintrova::prover {

/// A residue's limbs, as many as the modulus has, below it.
using Residue = std::vector<mp_limb_t>;

class MontgomeryResidues {
  public:
    /// n odd, above 1; held by reference.
    explicit MontgomeryResidues(const mpz_class& n);

    Residue Zero() const { return Residue(size_, 0); }
    /// v R mod n, for 0 <= v < n.
    Residue From(const mpz_class& v) const;
    /// a R^-1 mod n: the v that From(v) gave.
    mpz_class Value(const Residue& a);

    void Mul(Residue& r, const Residue& a, const Residue& b);
    void Sqr(Residue& r, const Residue& a);
    void Add(Residue& r, const Residue& a, const Residue& b) const;
    void Sub(Residue& r, const Residue& a, const Residue& b) const;
    /// r = 1 / a in the same form; false where a is not a unit mod n.
    bool Invert(Residue& r, const Residue& a);
    bool Equal(const Residue& a, const Residue& b) const;

  private:
    // r = t R^-1 mod n for t = wide_ below n R; wide_ is overwritten.
    void Reduce(Residue& r);

    const mpz_class& n_;
    mp_size_t size_;
    mp_limb_t minusInverse_; // -1 / n mod 2^64
    Residue cube_;           // R^3 mod n, in the plain form
    Residue wide_;           // 2 size_ limbs: a product
};

} // namespace zintrova::prover
