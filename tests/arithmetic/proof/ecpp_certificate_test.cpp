// The certificate's check against gp's own certificates, and each of its conditions broken in
// turn on a real one.

#include "arithmetic/proof/prover/ecpp_certificate.hpp"
#include "tests/support/ask_gp.hpp"

#include <gtest/gtest.h>
#include <string>

namespace zintrova::test {
namespace {

using prover::CertificateProves;
using prover::CheckLevel;
using prover::EcppCertificate;
using prover::EcppLevel;
using prover::LevelFault;

class GpCertificate : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::string(ZINTROVA_TEST_GP).empty())
            GTEST_SKIP() << "no gp to compare with";
    }
    // gp's certificate for a random prime of this many digits, as gp prints it.
    static std::string Certificate(int digits, int seed) {
        const auto lines =
            AskGp(ZINTROVA_TEST_GP, "default(nbthreads, 1); setrand(" + std::to_string(seed) +
                                        "); print(primecert(randomprime([10^" +
                                        std::to_string(digits - 1) + ", 10^" +
                                        std::to_string(digits) + "])))");
        return lines.empty() ? std::string() : lines[0];
    }
};

TEST_F(GpCertificate, GpsOwnCertificatesAreAcceptedAndWrittenBackAsGpWroteThem) {
    for (int digits : {20, 30, 60, 100}) {
        SCOPED_TRACE(digits);
        const std::string text = Certificate(digits, digits);
        const auto parsed = prover::ParseCertificate(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_FALSE(parsed->levels.empty());
        EXPECT_TRUE(CertificateProves(parsed->n, parsed->levels, 2));
        EXPECT_EQ(prover::FormatCertificate(parsed->n, parsed->levels), text);
    }
}

TEST_F(GpCertificate, EachBrokenConditionIsRejected) {
    const auto parsed = prover::ParseCertificate(Certificate(60, 7));
    ASSERT_TRUE(parsed);
    const EcppCertificate& good = parsed->levels;
    ASSERT_GE(good.size(), 3u);
    const mpz_class n = parsed->n;
    const EcppLevel level = good[0];
    mpz_class q;
    ASSERT_EQ(CheckLevel(level, q), LevelFault::None);

    // q = nextprime(sqrt N), just below the bound (N^(1/4) + 1)^2, and s, t to match.
    mpz_class small;
    mpz_sqrt(small.get_mpz_t(), level.n.get_mpz_t());
    mpz_nextprime(small.get_mpz_t(), small.get_mpz_t());
    const mpz_class sForSmall = (level.n + 1) / small;
    EcppLevel smallQ = level;
    smallQ.s = sForSmall;
    smallQ.t = level.n + 1 - sForSmall * small;
    // y^2 = x^3 - 3x + 2 = (x - 1)^2 (x + 2) through (2, 2)
    EcppLevel singular = level;
    singular.a4 = level.n - 3;
    singular.x = 2;
    singular.y = 2;
    mpz_class root;
    mpz_sqrt(root.get_mpz_t(), level.n.get_mpz_t());

    struct Case {
        const char* what;
        EcppLevel level;
        LevelFault fault;
    } cases[] = {
        {"N even",
         {level.n + 1, level.t, level.s, level.a4, level.x, level.y},
         LevelFault::Modulus},
        {"N a multiple of 3",
         {3 * level.n, level.t, level.s, level.a4, level.x, level.y},
         LevelFault::Modulus},
        {"N below 2^64", {mpz_class("18446744073709551557"), 1, 1, 1, 1, 1}, LevelFault::Modulus},
        {"t past 2 sqrt(N)",
         {level.n, 2 * root + 2, level.s, level.a4, level.x, level.y},
         LevelFault::Trace},
        {"t changed",
         {level.n, level.t + 2, level.s, level.a4, level.x, level.y},
         LevelFault::Cofactor},
        {"s changed",
         {level.n, level.t, level.s + 1, level.a4, level.x, level.y},
         LevelFault::Cofactor},
        {"s zero", {level.n, level.t, 0, level.a4, level.x, level.y}, LevelFault::Cofactor},
        {"s negative",
         {level.n, level.t, -level.s, level.a4, level.x, level.y},
         LevelFault::Cofactor},
        {"q too small", smallQ, LevelFault::SmallQ},
        {"a singular curve", singular, LevelFault::Singular},
        {"a4 changed: the point is on another curve, of another order",
         {level.n, level.t, level.s, level.a4 + 1, level.x, level.y},
         LevelFault::PointOrder},
        {"x changed: the point is off the curve",
         {level.n, level.t, level.s, level.a4, level.x + 1, level.y},
         LevelFault::PointOrder},
        {"y changed",
         {level.n, level.t, level.s, level.a4, level.x, level.y + 1},
         LevelFault::PointOrder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CheckLevel(c.level, q), c.fault);
        EcppCertificate broken = good;
        broken[0] = c.level;
        EXPECT_FALSE(CertificateProves(n, broken));
    }

    EcppCertificate missing = good;
    missing.erase(missing.begin() + 1);
    EcppCertificate unfinished = good;
    unfinished.pop_back();
    EcppCertificate notFirst = good;
    notFirst.erase(notFirst.begin());
    struct Chain {
        const char* what;
        EcppCertificate levels;
    } chains[] = {{"a level left out", missing},
                  {"the last level left out: its N is no proven prime", unfinished},
                  {"the first level left out", notFirst},
                  {"no levels for a number past 2^64", {}}};
    EXPECT_TRUE(CertificateProves(n, good));
    for (const Chain& c : chains) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(CertificateProves(n, c.levels));
    }
    EXPECT_FALSE(CertificateProves(n + 2, good)) << "a certificate for another number";
}

TEST(IsPrimeBelow2To64, AgreesWithKnownPrimesAndPseudoprimes) {
    struct Case {
        const char* n;
        bool prime;
    } cases[] = {
        {"2", true},
        {"1", false},
        {"18446744073709551557", true},  // 2^64 - 59
        {"18446744073709551615", false}, // 2^64 - 1
        {"18446744073709551629", false}, // past 2^64: not for this test
        {"3215031751", false},           // strong pseudoprime to 2, 3, 5, 7
        {"3825123056546413051", false},  // strong pseudoprime to the primes up to 23
        {"561", false},
        {"4294967291", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(prover::IsPrimeBelow2To64(mpz_class(c.n)), c.prime);
    }
}

TEST(ParseCertificate, RefusesWhatIsNotOne) {
    for (const char* text : {"", "[", "[[1, 2, 3, 4, [5, 6]]", "[[1, 2, 3, 4, 5, 6]]",
                             "[[1, 2, 3, 4, [5, 6]], ]", "12x", "[[1, 2, 3, 4, [5, 6]]] 7"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(prover::ParseCertificate(text));
    }
    const auto plain = prover::ParseCertificate(" 101\n");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->n, 101);
    EXPECT_TRUE(plain->levels.empty());
    EXPECT_TRUE(CertificateProves(plain->n, plain->levels));
}

} // namespace
} // namespace zintrova::test
