// The discriminants' table against the known counts of class numbers.

#include "arithmetic/proof/prover/ecpp_discriminants.hpp"

#include <algorithm>
#include <gtest/gtest.h>

namespace zintrova::test {
namespace {

// The count of imaginary quadratic fields of class number 1 to 10 (Watkins, 2004).
TEST(EcppDiscriminants, ClassNumbersCountAsKnown) {
    const int known[] = {9, 18, 16, 54, 25, 51, 31, 131, 34, 87};
    int counted[11] = {};
    for (const prover::Discriminant& d : prover::Discriminants())
        if (d.h <= 10)
            ++counted[d.h];
    for (int h = 1; h <= 10; ++h)
        EXPECT_EQ(counted[h], known[h - 1]) << "h = " << h;
    const auto& table = prover::Discriminants();
    // Sorted by the degree of a class polynomial's factor over the genus field.
    const auto degree = [](const prover::Discriminant& x) {
        return x.h / (1 << (x.primes.size() - 1));
    };
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end(), [&](const auto& a, const auto& b) {
        return degree(a) < degree(b);
    }));
    for (const prover::Discriminant& d : table) {
        long long product = 1;
        for (int p : d.primes)
            product *= p;
        ASSERT_EQ(product, d.d) << "the prime discriminants of " << d.d;
    }
}

} // namespace
} // namespace zintrova::test
