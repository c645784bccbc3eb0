#include "arithmetic/verdict/modulus.hpp"
#include "tests/support/powers.hpp"

#include <gmpxx.h>
#include <gtest/gtest.h>
#include <vector>

namespace zintrova::test {
namespace {

// Over the whole range Reduce promises, -n to 4 n^2, wider than any caller needs.
TEST(Modulus, ReducesLikeDivisionForEveryShapeOfModulus) {
    const mpz_class twoTo32 = PowerOfTwoPlus(32, 0);
    const mpz_class moduli[] = {
        PowerOfTwoPlus(127, -1), // too short to fold
        PowerOfTwoPlus(521, -1),          PowerOfTwoPlus(4423, -1), PowerOfTwoPlus(256, -189),
        PowerOfTwoPlus(300, 1 - twoTo32), // the largest c that is folded
        PowerOfTwoPlus(300, -twoTo32),    // the smallest that is not
        PowerOfTenPlus(401, 1),           // divided
        PowerOfTenPlus(3999, 4771),       // long enough for Barrett's method
    };
    gmp_randclass random(gmp_randinit_default);
    random.seed(3);
    for (const mpz_class& n : moduli) {
        Modulus modulus(n);
        const mpz_class below = -n;
        const mpz_class above = 4 * n * n;
        std::vector<mpz_class> xs = {below, 0, n - 1, n, n * n - 1, n * n, n * n + n, above};
        for (int i = 0; i < 200; ++i) {
            xs.push_back(mpz_class(random.get_z_range(above - below)) + below);
        }
        for (const mpz_class& x : xs) {
            mpz_class reduced = x;
            modulus.Reduce(reduced);
            mpz_class expected;
            mpz_fdiv_r(expected.get_mpz_t(), x.get_mpz_t(), n.get_mpz_t());
            ASSERT_EQ(reduced, expected) << x.get_str() << " mod " << n.get_str();
        }
    }
}

} // namespace
} // namespace zintrova::test
