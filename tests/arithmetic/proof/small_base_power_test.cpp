// Powers of a one-word base against GMP's mpz_powm, and the base-2 Fermat test built on them.

#include "arithmetic/proof/prover/small_base_power.hpp"

#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace zintrova::test {
namespace {

constexpr mp_limb_t largestWord = std::numeric_limits<mp_limb_t>::max();

// A word as a number, as mpz_class's own constructors take none of 64 bits on Windows.
mpz_class Word(mp_limb_t w) {
    mpz_t view;
    return mpz_class(mpz_roinit_n(view, &w, 1));
}

mpz_class PowmOfWord(mp_limb_t b, const mpz_class& e, const mpz_class& n) {
    mpz_class power;
    mpz_powm(power.get_mpz_t(), Word(b).get_mpz_t(), e.get_mpz_t(), n.get_mpz_t());
    return power;
}

mpz_class Odd(mpz_class n) {
    return mpz_even_p(n.get_mpz_t()) != 0 ? mpz_class(n + 1) : n;
}

// Moduli of one limb and two, on either side of the limb boundaries (the top limb all ones, or
// a single bit), a composite, and long ones up to 6,700 bits: on either side of 13 and 14 limbs
// and of 78 and 79, where the word's power hands over to mpz_powm.
std::vector<mpz_class> Moduli() {
    gmp_randclass random(gmp_randinit_default);
    random.seed(95);
    std::vector<mpz_class> moduli{3, 5, 1000003, Word(largestWord), // 2^64 - 1
                                  Word(largestWord) - 58};          // 2^64 - 59, a prime
    const mpz_class twoTo64 = mpz_class(1) << 64;
    moduli.push_back(twoTo64 + 1);
    moduli.push_back((mpz_class(1) << 127) - 1);
    moduli.push_back((mpz_class(1) << 128) - 1);
    moduli.push_back((mpz_class(1) << 128) + 1);
    moduli.push_back(mpz_class(1000003) * 1000033 * 1000037 * 1000039); // composite, two limbs
    moduli.push_back(Odd(Word(largestWord) * twoTo64 * twoTo64));       // the top limb all ones
    for (const mp_bitcnt_t bits :
         {191u, 192u, 193u, 832u, 833u, 1000u, 3300u, 4992u, 4993u, 6700u}) {
        mpz_class n = random.get_z_bits(bits);
        mpz_setbit(n.get_mpz_t(), bits - 1);
        moduli.push_back(Odd(n));
    }
    moduli.push_back((mpz_class(1) << 3217) - 1); // a Mersenne prime
    return moduli;
}

// Every base, every modulus: exponents 0, 1, 2, n - 1, (n - 1) / 2, n + 1 and random ones
// of about n's length and of twice it; above 1,000 bits, where each power takes milliseconds, a
// few of the bases and exponents.
TEST(SmallBasePower, EqualsMpzPowm) {
    const std::vector<mp_limb_t> bases{0,    1,    2,        3,           5,          7,
                                       2999, 3001, 1u << 31, 0xffffffffu, 1ull << 32, largestWord};
    const std::vector<mp_limb_t> longBases{2, 3, 2999, largestWord};
    gmp_randclass random(gmp_randinit_default);
    random.seed(1995);
    for (const mpz_class& n : Moduli()) {
        const mp_bitcnt_t bits = mpz_sizeinbase(n.get_mpz_t(), 2);
        std::vector<mpz_class> exponents{0, 1, n - 1, random.get_z_range(n)};
        if (bits <= 1000)
            exponents.insert(exponents.end(), {2, (n - 1) / 2, n + 1, random.get_z_bits(2 * bits)});
        for (const mp_limb_t b : bits <= 1000 ? bases : longBases)
            for (const mpz_class& e : exponents)
                ASSERT_EQ(prover::SmallBasePower(b, e, n), PowmOfWord(b, e, n))
                    << b << "^" << e.get_str(16) << " mod " << n.get_str(16);
    }
}

// Primes pass, and so do base-2 pseudoprimes: 341, Carmichael's 561, 2047 = 23 * 89, the
// Fermat numbers 2^32 + 1, 2^128 + 1 and 2^1024 + 1, and the Mersenne numbers 2^1009 - 1 and
// 2^3001 - 1, composite; other composites of one limb and of two, and two long ones, fail.
TEST(SmallBasePower, FermatBase2) {
    const mpz_class one = 1;
    const mpz_class largePrime = (one << 3217) - 1;
    mpz_class p = one << 1000;
    mpz_class q = one << 1100;
    mpz_nextprime(p.get_mpz_t(), p.get_mpz_t());
    mpz_nextprime(q.get_mpz_t(), q.get_mpz_t());
    struct Case {
        mpz_class n;
        bool passes;
    };
    const std::vector<Case> cases{
        {3, true},
        {341, true},
        {561, true},
        {2047, true},
        {(one << 32) + 1, true},
        {(one << 64) - 59, true},
        {(one << 64) - 1, false},
        {(one << 127) - 1, true},
        {(one << 128) + 1, true},
        {(one << 128) + 3, false},
        {mpz_class(1000001) * 1000001, false},
        {(one << 1024) + 1, true},
        {(one << 1009) - 1, true},
        {(one << 3001) - 1, true},
        {largePrime, true},
        {largePrime * 3, false},
        {p * q, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(prover::PassesFermatBase2(c.n), c.passes) << c.n;
}

} // namespace
} // namespace zintrova::test
