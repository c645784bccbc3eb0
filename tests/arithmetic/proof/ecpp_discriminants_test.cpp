// The discriminants' table against the known counts of class numbers, and the class numbers of
// every discriminant, fundamental or not, against gp's.

#include "arithmetic/proof/prover/ecpp_discriminants.hpp"
#include "tests/support/ask_gp.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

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

// Those that are not fundamental have forms that are not primitive, such as (2, 2, 2) of -12:
// they are not counted.
TEST(EcppDiscriminants, ClassNumbersAgreeWithGp) {
    if (std::string(ZINTROVA_TEST_GP).empty())
        GTEST_SKIP() << "no gp";
    constexpr int kBound = 3000;
    const auto lines = AskGp(ZINTROVA_TEST_GP, "for (d = 3, " + std::to_string(kBound) +
                                                   ", print(if (d % 4 == 0 || d % 4 == 3, "
                                                   "qfbclassno(-d), 0)))");
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kBound - 2));
    const std::vector<int> h = prover::ClassNumbers(kBound);
    for (int d = 3; d <= kBound; ++d)
        EXPECT_EQ(std::to_string(h[static_cast<std::size_t>(d)]),
                  lines[static_cast<std::size_t>(d - 3)])
            << "D = -" << d;
}

} // namespace
} // namespace zintrova::test
