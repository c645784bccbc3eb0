// Square roots mod a prime, of the discriminants' small primes, their negatives and others.

#include "arithmetic/proof/prover/ecpp_modular.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace zintrova::test {
namespace {

// A prime of about `bits` bits with 2^twos dividing p - 1, the least of m 2^twos + 1 from
// 2^(bits - 1) on.
mpz_class PrimeWithTwos(mp_bitcnt_t bits, mp_bitcnt_t twos) {
    mpz_class p = (mpz_class(1) << (bits - 1)) + 1;
    const mpz_class step = mpz_class(1) << twos;
    while (mpz_probab_prime_p(p.get_mpz_t(), 30) == 0)
        p += step;
    return p;
}

// Primes of one limb to 3,217 bits, shorter and longer than those the word's power takes, with
// n - 1 holding many twos (many steps of Tonelli and Shanks) or one; a found root squares to a,
// and a root is found exactly where a is a square mod n: for -4, 8 and -8, small primes and
// their negatives, words and a long number.
TEST(SquareRoots, FindARootOfEachSquareAndNoneOfTheOthers) {
    const std::vector<mpz_class> primes{
        (mpz_class(1) << 64) - (mpz_class(1) << 32) + 1, // 2^32 divides n - 1
        mpz_class(3) * (mpz_class(1) << 189) + 1,
        PrimeWithTwos(1000, 16),
        PrimeWithTwos(2000, 3),
        PrimeWithTwos(1100, 1000), // Cipolla's root, not Tonelli and Shanks'
        PrimeWithTwos(300, 100),
        (mpz_class(1) << 3217) - 1, // a Mersenne prime
    };
    for (const mpz_class& n : primes) {
        const prover::SquareRoots roots(n);
        const std::vector<mpz_class> values{
            -8,    -4,      -3, -1, 0, 1, 2, 3, 8, 2999, -2999, 3001, -3001, mpz_class(1) << 63,
            n / 3, -(n / 5)};
        for (const mpz_class& a : values) {
            mpz_class x = a % n;
            if (x < 0)
                x += n;
            mpz_class root;
            const bool square = x == 0 || mpz_jacobi(x.get_mpz_t(), n.get_mpz_t()) == 1;
            ASSERT_EQ(roots.Root(root, a), square) << a << " mod " << n;
            if (square) {
                EXPECT_EQ(root * root % n, x) << a << " mod " << n;
            }
        }
    }
}

// Where n = 3 mod 8 the root of a square a is a^((n + 1) / 4) itself, which of its two roots
// the proof takes, and the exponent is odd, so a negative a's power is negated: primes of 128,
// 1,000 and 3,300 bits.
TEST(SquareRoots, AreThePowerWhereNIsThreeModEight) {
    std::vector<mpz_class> primes;
    for (const mp_bitcnt_t bits : {128u, 1000u, 3300u}) {
        mpz_class n = (mpz_class(1) << (bits - 1)) + 3;
        while (mpz_probab_prime_p(n.get_mpz_t(), 30) == 0)
            n += 8;
        primes.push_back(n);
    }
    for (const mpz_class& n : primes) {
        const prover::SquareRoots roots(n);
        const mpz_class exponent = (n + 1) / 4;
        for (const mpz_class& a :
             {mpz_class(-8), mpz_class(-3), mpz_class(3), mpz_class(-2999), mpz_class(2999)}) {
            const mpz_class x = a < 0 ? mpz_class(n + a) : a;
            if (mpz_jacobi(x.get_mpz_t(), n.get_mpz_t()) != 1)
                continue; // one of a and -a, as -1 is no square; -8 always is one
            mpz_class expected;
            mpz_powm(expected.get_mpz_t(), x.get_mpz_t(), exponent.get_mpz_t(), n.get_mpz_t());
            mpz_class root;
            ASSERT_TRUE(roots.Root(root, a)) << a << " mod " << n;
            EXPECT_EQ(root, expected) << a << " mod " << n;
        }
    }
}

} // namespace
} // namespace zintrova::test
