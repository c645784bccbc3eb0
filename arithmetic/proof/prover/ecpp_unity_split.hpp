#pragma once
// The split of a polynomial mod a probable prime n that is a product of distinct linear factors
// into the classes of its roots r by (r + c)^((n-1)/m), an m-th root of 1, for m the part of
// n - 1 made of small primes: one exponentiation mod the polynomial leaves a class of about 1/m
// of its roots, where the split by squares leaves one of about half.

#include <gmpxx.h>
#include <vector>

namespace zintrova::prover {

struct ModPolynomial; // flint_polynomial.hpp

class UnitySplit {
  public:
    /// For n and polynomials of about this degree, which decides whether m takes more than 2:
    /// a prime's root of 1 costs an exponentiation mod n, worth it where its classes save more.
    UnitySplit(const mpz_class& n, long degree);

    /// f, monic and of degree 2 or more, replaced by a factor of lower degree; false where none
    /// was found, as where n is not prime.
    bool Split(ModPolynomial& f, gmp_randclass& random) const;

  private:
    bool Classify(ModPolynomial& f, const ModPolynomial& power) const;

    mpz_class n_;
    std::vector<unsigned long> primes_; // m's prime factors, with their powers, from the least
    unsigned long m_ = 1;
    mpz_class unity_;    // a primitive m-th root of 1 mod n
    mpz_class exponent_; // (n - 1) / m
};

} // namespace zintrova::prover
