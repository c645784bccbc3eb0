#pragma once

#include <gmpxx.h>

namespace zintrova {

/// Reduction modulo an odd n > 3. Numbers of the form 2^k - c with a small c, such as Mersenne
/// numbers and the primes just below a power of two, are reduced by folding the high part onto
/// the low part; other long moduli by Barrett's method, two multiplications with a reciprocal
/// computed once; short ones by division.
class Modulus {
  public:
    explicit Modulus(const mpz_class& n);

    const mpz_class& Value() const { return n_; }
    bool Folds() const { return foldBits_ != 0; }

    /// x from -n to 4 n^2 becomes x mod n, from 0 to n - 1. The base-2 test doubles a square,
    /// which reaches 2 (n - 1)^2.
    void Reduce(mpz_class& x);

  private:
    mpz_class n_;
    unsigned long bits_;
    unsigned long foldBits_ = 0; // bits_ when n = 2^k - c with c below 2^32, else 0
    unsigned long foldC_ = 0;
    mpz_class reciprocal_; // floor(4^bits_ / n) when Barrett's method pays, else 0
    mpz_class high_;
};

} // namespace zintrova
