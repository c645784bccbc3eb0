#pragma once
// Primes for the class polynomials' tests: where 4n = u^2 + |D| v^2, Hilbert's polynomial of D
// splits into linear factors mod n.

#include <cstdint>
#include <gmpxx.h>

namespace zintrova::test {

/// A prime n = (u^2 + |d| v^2) / 4 just above 2^80.
inline mpz_class PrimeOfForm(std::int64_t d) {
    for (mpz_class u = mpz_class(1) << 40;; ++u)
        for (const long v : {1, 2}) {
            const mpz_class four = u * u - d * v * v;
            if (mpz_divisible_ui_p(four.get_mpz_t(), 4) != 0 &&
                mpz_probab_prime_p(mpz_class(four / 4).get_mpz_t(), 30) != 0)
                return four / 4;
        }
}

} // namespace zintrova::test
