// The small factors of the curve orders, with the primes' product split into runs for threads.

#include "arithmetic/proof/prover/ecpp_small_factors.hpp"
#include "arithmetic/proof/prover/work_sharing.hpp"

#include <gtest/gtest.h>

namespace zintrova::test {
namespace {

// The part of m made of primes below `bound`, by trial division.
mpz_class SmoothPartByDivision(mpz_class m, unsigned long bound) {
    mpz_class part = 1;
    for (unsigned long p = 2; p < bound; ++p)
        while (mpz_divisible_ui_p(m.get_mpz_t(), p) != 0) {
            m /= p;
            part *= p;
        }
    return part;
}

// Whatever the runs, and whether on one thread or on several, the parts are each order's whole
// part below the bound, full powers included: orders made of small primes, the largest prime
// below the bound, the smallest above it, and a 300-bit prime.
TEST(EcppSmallFactors, RunsOfPrimesFindEachOrdersWholeSmoothPart) {
    constexpr unsigned bits = 12;
    mpz_class large;
    mpz_ui_pow_ui(large.get_mpz_t(), 2, 300);
    mpz_nextprime(large.get_mpz_t(), large.get_mpz_t());
    const std::vector<mpz_class> orders{
        large,
        2 * large,
        mpz_class(1) << 40,
        mpz_class(4093) * 4093 * 4093 * large, // 4093, the largest prime below 2^12
        mpz_class(4099) * 3 * 3 * large,       // 4099, the smallest above
        mpz_class(2 * 3 * 5 * 7) * 11 * 13 * 4091 * large * large,
        mpz_class(4099) * 4111,
    };
    std::vector<mpz_class> expected;
    for (const mpz_class& m : orders)
        expected.push_back(SmoothPartByDivision(m, 1ul << bits));
    // Seven orders: a tree with an odd row at each height.
    const prover::ProductTree tree = prover::ProductTreeOf(orders);
    for (unsigned threads : {1u, 3u}) {
        const prover::Sharing share = [&](std::size_t count,
                                          const std::function<void(std::size_t)>& piece) {
            prover::ShareWork(threads, count, piece);
        };
        for (unsigned runs : {1u, 2u, 3u, 8u}) {
            const std::vector<mpz_class>& products = prover::PrimeProducts(bits, runs);
            ASSERT_EQ(products.size(), runs);
            mpz_class all = 1;
            for (const mpz_class& p : products)
                all *= p;
            EXPECT_EQ(all, prover::PrimeProducts(bits, 1)[0]) << runs << " runs";
            EXPECT_EQ(prover::SmoothParts(tree, products, share), expected)
                << runs << " runs, " << threads << " threads";
        }
    }
}

} // namespace
} // namespace zintrova::test
