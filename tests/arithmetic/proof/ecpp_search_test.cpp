// The way down when a level must go back.

#include "arithmetic/proof/prover/ecpp_certificate.hpp"
#include "arithmetic/proof/prover/ecpp_curve.hpp"
#include "arithmetic/proof/prover/ecpp_discriminants.hpp"
#include "arithmetic/proof/prover/ecpp_search.hpp"

#include <gtest/gtest.h>

namespace zintrova::test {
namespace {

// With a table of only its first discriminants, a level often finds no prime q and the level
// above takes its next candidate; what comes back is still a certificate.
TEST(EcppDescent, GoesBackWhereALevelFindsNothing) {
    prover::DescentLimits limits;
    limits.discriminants = 40;
    mpz_class n("1000000000000000000000000000000000000000");
    std::size_t backtracked = 0;
    for (int tries = 0; tries < 200 && backtracked == 0; ++tries) {
        mpz_nextprime(n.get_mpz_t(), n.get_mpz_t());
        const std::atomic<bool> stop{false};
        const prover::Descent descent =
            prover::Descend(n, prover::Discriminants(), limits, 1, nullptr, stop);
        if (descent.steps.empty() || descent.backtracks == 0)
            continue;
        backtracked = descent.backtracks;
        prover::EcppCertificate certificate;
        for (const prover::EcppStep& step : descent.steps) {
            prover::EcppCurve curve;
            ASSERT_TRUE(prover::FindCurve(step, curve));
            certificate.push_back({step.n, step.t, step.s, curve.a4, curve.x, curve.y});
        }
        EXPECT_TRUE(prover::CertificateProves(n, certificate));
        for (std::size_t i = 0; i + 1 < descent.steps.size(); ++i)
            EXPECT_EQ(descent.steps[i].q, descent.steps[i + 1].n);
    }
    EXPECT_GT(backtracked, 0u) << "no prime made the search go back";
}

} // namespace
} // namespace zintrova::test
