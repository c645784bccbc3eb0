// The way up's curves for j = 0 and 1728, whose six and four twists have six and four orders.

#include "arithmetic/proof/prover/ecpp_curve.hpp"
#include "arithmetic/proof/prover/ecpp_modular.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace zintrova::test {
namespace {

// Every order that a curve of D = -3 or -4 has mod n: the class of the curve's parameter tells
// its order, so the first curve tried is the step's. Drawn at random, a class came with one
// chance in six (four), and each class tried once took 3.5 multiples on average (2.5).
TEST(EcppCurve, TheFirstTwistTriedOfJ0And1728HasTheStepsOrder) {
    mpz_class n("1000000000000000000000000000000");
    for (int primes = 0; primes < 4;) {
        mpz_nextprime(n.get_mpz_t(), n.get_mpz_t());
        if (n % 12 != 1) // -3 and -4 both squares mod n
            continue;
        ++primes;
        for (const int d : {-3, -4}) {
            SCOPED_TRACE(testing::Message() << "n = " << n.get_str() << ", D = " << d);
            mpz_class root;
            mpz_class u;
            mpz_class v;
            ASSERT_TRUE(prover::SquareRootMod(root, mpz_class(d), n));
            ASSERT_TRUE(prover::Cornacchia(u, v, n, d, root));
            std::vector<mpz_class> traces{u, -u};
            if (d == -4) {
                traces.insert(traces.end(), {mpz_class(2 * v), mpz_class(-2 * v)});
            } else {
                for (const mpz_class& w : {mpz_class((u + 3 * v) / 2), mpz_class((u - 3 * v) / 2)})
                    traces.insert(traces.end(), {w, mpz_class(-w)});
            }
            for (const mpz_class& t : traces) {
                const prover::EcppStep step{n, d, t, 1, n + 1 - t, {}};
                prover::EcppCurve curve;
                ASSERT_TRUE(prover::FindCurve(step, curve)) << "t = " << t.get_str();
                EXPECT_EQ(curve.multiples, 1) << "t = " << t.get_str();
            }
        }
    }
}

} // namespace
} // namespace zintrova::test
