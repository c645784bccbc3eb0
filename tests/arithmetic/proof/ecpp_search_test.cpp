// The way down when a level must go back.

#include "arithmetic/proof/prover/ecpp_certificate.hpp"
#include "arithmetic/proof/prover/ecpp_curve.hpp"
#include "arithmetic/proof/prover/ecpp_discriminants.hpp"
#include "arithmetic/proof/prover/ecpp_search.hpp"
#include "tests/support/ask_gp.hpp"
#include "tests/support/backtracking_prime.hpp"
#include "tests/support/gp_prime_forms.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace zintrova::test {
namespace {

bool HaveGp() {
    return !std::string(ZINTROVA_TEST_GP).empty();
}

// The way up on the descent's steps, and the certificate's check: a curve for every step and a
// proof of n.
bool Proves(const mpz_class& n, const prover::Descent& descent) {
    prover::EcppCertificate certificate;
    for (const prover::EcppStep& step : descent.steps) {
        prover::EcppCurve curve;
        if (!prover::FindCurve(step, curve))
            return false;
        certificate.push_back({step.n, step.t, step.s, curve.a4, curve.x, curve.y});
    }
    return prover::CertificateProves(n, certificate);
}

// Where the table given has nothing for the first level, it goes on to the discriminants past
// it: with the first 300 only, of which -8 alone passes the genus test.
TEST(EcppDescent, TheFirstLevelGoesPastTheTable) {
    if (!HaveGp())
        GTEST_SKIP() << "no gp";
    const auto numbers =
        AskGp(ZINTROVA_TEST_GP, std::string(kNonResidues) + "print(nonresidues(250, 500));");
    ASSERT_EQ(numbers.size(), 1u);
    const mpz_class n(numbers[0]);
    prover::DescentLimits limits;
    limits.discriminants = 300;
    const auto& table = prover::Discriminants();
    const std::atomic<bool> stop{false};
    const prover::Descent descent = prover::Descend(n, table, limits, 1, nullptr, stop);
    ASSERT_FALSE(descent.steps.empty());
    const auto first = std::find_if(table.begin(), table.begin() + 300,
                                    [&](const auto& x) { return x.d == descent.steps[0].d; });
    EXPECT_EQ(first, table.begin() + 300) << "the first level's D is past the table given";
    EXPECT_TRUE(Proves(n, descent));
}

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
        EXPECT_TRUE(Proves(n, descent));
        for (std::size_t i = 0; i + 1 < descent.steps.size(); ++i)
            EXPECT_EQ(descent.steps[i].q, descent.steps[i + 1].n);
    }
    EXPECT_GT(backtracked, 0u) << "no prime made the search go back";
}

// A first level with nothing cheap left would have to root a factor of large degree to give
// another q, so the level below it searches on instead of going back (kBacktrackingPrime).
TEST(EcppDescent, BelowAFirstLevelWithNothingCheapLeftALevelSearchesOn) {
    const mpz_class n(kBacktrackingPrime);
    prover::DescentLimits limits;
    limits.discriminants = kBacktrackingTable;
    const std::atomic<bool> stop{false};
    std::size_t firstSettled = 0;
    const prover::Descent descent = prover::Descend(
        n, prover::Discriminants(), limits, 1,
        [&](const prover::EcppStep& step) { firstSettled += step.n == n ? 1 : 0; }, stop);
    ASSERT_FALSE(descent.steps.empty());
    EXPECT_GT(descent.backtracks, 0u) << "a level went back where the level above had more";
    EXPECT_EQ(firstSettled, 1u) << "the first level was sent back to";
    EXPECT_TRUE(Proves(n, descent));
}

} // namespace
} // namespace zintrova::test
