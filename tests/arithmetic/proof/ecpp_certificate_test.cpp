// The certificate's check against gp's own certificates, each of its conditions broken in turn on
// a real one, levels for composite numbers that hold modulo a factor, and its multiples of points
// against gp's.

#include "arithmetic/proof/prover/ecpp_certificate.hpp"
#include "arithmetic/proof/prover/ecpp_certificate_points.hpp"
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
        // s is odd, so s P = P, which the affine check went on from (and refused as PointOrder);
        // the way to it meets 2 P, the point at infinity, which the multiples up to s of a point
        // of a true level (its order a multiple of q > s) never meet, and it is refused there.
        {"a point of order 2",
         {level.n, level.t, level.s, level.a4, level.x, 0},
         LevelFault::Multiple},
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

// Levels for N = p r (p of 30 digits, r = 10^12 + 39), made with gp: E over F_p with a prime
// q | #E(F_p), (N^(1/4) + 1)^2 < q and s q within N's Hasse interval, P = (s^-1 mod q) (#E / q) P0
// for a random P0, so that modulo p, s P has order q and every condition holds; modulo r the
// point is (2, 3) on y^2 = x^3 + 5 x + b, or (2, 0), of order 2 (s is even).
TEST(CompositeLevel, IsRefusedThoughEveryConditionHoldsModuloItsLargeFactor) {
    const mpz_class n("608730250749496543183065637253785684880459");
    const mpz_class t("834965313305272724148");
    const mpz_class s("415447603016202181368");
    const mpz_class a4("571697761336086925764075297068840660911106");
    const mpz_class x("3366829867695134327957262968561768673444");
    struct Case {
        const char* what;
        mpz_class y;
        LevelFault fault;
    } cases[] = {
        {"q (s P) is infinity modulo p, not modulo r",
         mpz_class("520465568226379611104343898394827962145952"), LevelFault::PointOrder},
        {"s P is infinity modulo r, not modulo p: its Z is neither 0 nor a unit",
         mpz_class("241856827124702620206960000219029114028335"), LevelFault::Multiple},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mpz_class q;
        EXPECT_EQ(CheckLevel({n, t, s, a4, x, c.y}, q), c.fault);
        EXPECT_FALSE(CertificateProves(n, {{n, t, s, a4, x, c.y}}));
    }
}

TEST_F(GpCertificate, MultiplesOfAPointAgreeWithGpsToItsOrder) {
    // y^2 = x^3 + 7 x + 73 through (3, 11), modulo a prime of 60 digits.
    const mpz_class p("1000000000000000000000000000000000000000000000000000000000007");
    const mpz_class a = 7;
    const prover::AffinePoint point{3, 11};
    const std::vector<std::string> ks = {
        "1",
        "2",
        "3",
        "5",
        "31",
        "32",
        "33",
        "127",
        "128",
        "18446744073709551629",
        "1606938044258990275541962092341162602522202993782792835301389"};
    std::string script = "p = " + p.get_str() + "; E = ellinit([7, 73], p); P = [3, 11];" +
                         " o = ellorder(E, P); print(o);";
    // Each multiple's x and y on a line each.
    for (const std::string& k : ks)
        script += " Q = ellmul(E, P, " + k + "); print(lift(Q[1])); print(lift(Q[2]));";
    script += " Q = ellmul(E, P, o - 1); print(lift(Q[1])); print(lift(Q[2]));";
    const auto lines = AskGp(ZINTROVA_TEST_GP, script);
    ASSERT_EQ(lines.size(), 2 * ks.size() + 3);
    const mpz_class order(lines[0]);
    const prover::CertificateCurve curve(p, a);
    const auto agrees = [&](const mpz_class& k, std::size_t line) {
        SCOPED_TRACE(k.get_str());
        prover::AffinePoint product;
        ASSERT_TRUE(curve.Multiple(point, k, product));
        EXPECT_EQ(product.x, mpz_class(lines[line]));
        EXPECT_EQ(product.y, mpz_class(lines[line + 1]));
    };
    for (std::size_t i = 0; i < ks.size(); ++i)
        agrees(mpz_class(ks[i]), 2 * i + 1);
    agrees(order - 1, lines.size() - 2);
    prover::AffinePoint product;
    EXPECT_FALSE(curve.Multiple(point, order, product)) << "the point at infinity";
    EXPECT_TRUE(curve.Annihilates(point, order));
    EXPECT_FALSE(curve.Annihilates(point, order - 1));
    EXPECT_FALSE(curve.Annihilates(point, order + 2));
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
