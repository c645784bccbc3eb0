#include "arithmetic/verdict/prime64.hpp"

#include <cstdint>
#include <gmpxx.h>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace zintrova::test {
namespace {

// GMP's "unsigned long" is 32 bits on Windows, so 64-bit numbers cross as one machine word.
mpz_class FromU64(std::uint64_t n) {
    mpz_class big;
    mpz_import(big.get_mpz_t(), 1, 1, sizeof n, 0, 0, &n);
    return big;
}

std::uint64_t ToU64(const mpz_class& big) {
    std::uint64_t n = 0;
    EXPECT_LE(mpz_sizeinbase(big.get_mpz_t(), 2), 64u);
    mpz_export(&n, nullptr, 1, sizeof n, 0, 0, big.get_mpz_t());
    return n;
}

// Below 2^64 no composite passes GMP's Baillie-PSW test, so it is an independent exact answer
// for our own 64-bit Baillie-PSW in Montgomery form, which does not use GMP.
TEST(IsPrime64, AgreesWithGmpOverTheWholeRange) {
    const auto gmpSays = [](std::uint64_t n) {
        return mpz_probab_prime_p(FromU64(n).get_mpz_t(), 24) != 0;
    };
    std::mt19937_64 random(20'240'601);
    std::vector<std::uint64_t> samples;
    for (int i = 0; i < 100'000; ++i) {
        samples.push_back(random() >> (i % 64)); // every bit length
    }
    for (std::uint64_t k = 0; k < 2000; ++k) {
        samples.push_back(UINT64_MAX - k);
        samples.push_back((std::uint64_t{1} << 32) + k - 1000);
        samples.push_back((std::uint64_t{1} << 63) + k - 1000);
    }
    // Products of two primes near 2^32, the composites with no small factor to give them away.
    mpz_class p = FromU64(random() >> 32);
    for (int i = 0; i < 2000; ++i) {
        mpz_nextprime(p.get_mpz_t(), p.get_mpz_t());
        mpz_class q = FromU64(random() >> 32);
        mpz_nextprime(q.get_mpz_t(), q.get_mpz_t());
        samples.push_back(ToU64(p * q));
    }
    // Composites that pass the base-2 step, left to the Lucas step: every strong pseudoprime to
    // base 2 below 10^6, and products p (2p - 1), the commonest shape of larger ones.
    // Below 10^6 every product of two residues fits in 64 bits.
    for (std::uint64_t n = 3; n < 1'000'000; n += 2) {
        const int twos = __builtin_ctzll(n - 1);
        std::uint64_t x = 1;
        for (std::uint64_t base = 2, e = (n - 1) >> twos; e != 0; e >>= 1, base = base * base % n) {
            if (e & 1) {
                x = x * base % n;
            }
        }
        bool strong = x == 1 || x == n - 1;
        for (int i = 1; i < twos && !strong; ++i) {
            x = x * x % n;
            strong = x == n - 1;
        }
        // Odd divisors up to the square root tell a pseudoprime from a prime; the plain walk up
        // to n itself would cost minutes over every prime here.
        bool composite = false;
        for (std::uint64_t d = 3; d * d <= n && !composite; d += 2) {
            composite = n % d == 0;
        }
        if (strong && composite) {
            samples.push_back(n);
        }
    }
    for (int i = 0; i < 20'000; ++i) {
        mpz_class p(static_cast<unsigned long>(random() >> 33));
        mpz_nextprime(p.get_mpz_t(), p.get_mpz_t());
        samples.push_back(ToU64(p * (2 * p - 1)));
    }
    int mismatches = 0;
    for (const std::uint64_t n : samples) {
        if (IsPrime64(n) != gmpSays(n)) {
            ADD_FAILURE() << n << ": IsPrime64 says " << IsPrime64(n);
            ASSERT_LT(++mismatches, 10);
        }
    }
}

} // namespace
} // namespace zintrova::test
