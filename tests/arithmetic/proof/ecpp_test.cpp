// The elliptic-curve proof: its table and class polynomials against known values and gp, the
// prover's certificates against gp's check, its way down when a level must go back, and
// composites, which never get a certificate.

#include "arithmetic/proof/prover/ecpp.hpp"
#include "arithmetic/proof/prover/ecpp_class_polynomial.hpp"
#include "arithmetic/proof/prover/ecpp_curve.hpp"
#include "arithmetic/proof/prover/ecpp_discriminants.hpp"
#include "arithmetic/proof/prover/ecpp_modular.hpp"
#include "arithmetic/proof/prover_output.hpp"
#include "tests/support/ask_gp.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <flint/fmpz_mod_poly.h>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zintrova::test {
namespace {

namespace fs = std::filesystem;

bool HaveGp() {
    return !std::string(ZINTROVA_TEST_GP).empty();
}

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

TEST(EcppClassPolynomial, AgreesWithGp) {
    if (!HaveGp())
        GTEST_SKIP() << "no gp";
    const std::int64_t ds[] = {-4, -7, -15, -23, -71, -260, -3907, -11111, -45787};
    std::string script;
    for (std::int64_t d : ds)
        script += "print(Vecrev(polclass(" + std::to_string(d) + ")));";
    const auto lines = AskGp(ZINTROVA_TEST_GP, script);
    ASSERT_EQ(lines.size(), std::size(ds));
    for (std::size_t i = 0; i < std::size(ds); ++i) {
        SCOPED_TRACE(ds[i]);
        fmpz_poly_t h;
        fmpz_poly_init(h);
        ASSERT_TRUE(prover::HilbertClassPolynomial(h, ds[i]));
        std::string ours = "[";
        for (slong k = 0; k < fmpz_poly_length(h); ++k) {
            char* c = fmpz_get_str(nullptr, 10, h->coeffs + k);
            if (k > 0)
                ours.append(", ");
            ours.append(c);
            flint_free(c);
        }
        fmpz_poly_clear(h);
        EXPECT_EQ(ours + "]", lines[i]);
    }
}

// A prime n = (u^2 + |d| v^2) / 4 just above 2^80, for which d's class polynomial splits mod n.
mpz_class PrimeOfForm(std::int64_t d) {
    for (mpz_class u = mpz_class(1) << 40;; ++u)
        for (const long v : {1, 2}) {
            const mpz_class four = u * u - d * v * v;
            if (mpz_divisible_ui_p(four.get_mpz_t(), 4) != 0 &&
                mpz_probab_prime_p(mpz_class(four / 4).get_mpz_t(), 30) != 0)
                return four / 4;
        }
}

// Over the genus field H_D splits into 2^(t-1) factors of degree h / 2^(t-1); each choice of
// the square roots mod n gives one of them, and all the choices together give them all, whose
// product is H_D mod n. Discriminants of 2 to 5 prime discriminants, -4, 8 and -8 among them,
// and up to four negative ones.
TEST(EcppClassPolynomial, SplitsOverTheGenusField) {
    const std::int64_t ds[] = {-15, -56, -88, -260, -455, -1155, -840, -3315, -5460, -9240, -17556};
    for (const std::int64_t d : ds) {
        SCOPED_TRACE(d);
        const auto& table = prover::Discriminants();
        const auto entry = std::find_if(table.begin(), table.end(),
                                        [&](const prover::Discriminant& x) { return x.d == d; });
        ASSERT_NE(entry, table.end());
        const std::vector<int>& primes = entry->primes;
        const mpz_class n = PrimeOfForm(d);
        prover::GenusFactor factor;
        ASSERT_TRUE(prover::GenusClassFactor(factor, d, primes));
        fmpz_t modulus;
        fmpz_init(modulus);
        fmpz_set_mpz(modulus, n.get_mpz_t());
        fmpz_mod_ctx_t ctx;
        fmpz_mod_ctx_init(ctx, modulus);
        fmpz_poly_t h;
        fmpz_poly_t g;
        fmpz_poly_init(h);
        fmpz_poly_init(g);
        ASSERT_TRUE(prover::HilbertClassPolynomial(h, d));
        fmpz_mod_poly_t whole, part, product, rest;
        fmpz_mod_poly_init(whole, ctx);
        fmpz_mod_poly_init(part, ctx);
        fmpz_mod_poly_init(product, ctx);
        fmpz_mod_poly_init(rest, ctx);
        fmpz_mod_poly_set_fmpz_poly(whole, h, ctx);
        fmpz_mod_poly_one(product, ctx);
        std::vector<mpz_class> roots(primes.size());
        for (std::size_t i = 0; i < primes.size(); ++i)
            ASSERT_TRUE(prover::SquareRootMod(roots[i], mpz_class(primes[i]), n));
        std::set<std::string> distinct;
        for (unsigned signs = 0; signs < (1u << primes.size()); ++signs) {
            std::vector<mpz_class> chosen = roots;
            for (std::size_t i = 0; i < primes.size(); ++i)
                if ((signs >> i & 1) != 0)
                    chosen[i] = n - chosen[i];
            ASSERT_TRUE(prover::GenusFactorMod(g, factor, chosen, n));
            fmpz_mod_poly_set_fmpz_poly(part, g, ctx);
            EXPECT_EQ(fmpz_mod_poly_degree(part, ctx), fmpz_poly_degree(h) >> (primes.size() - 1));
            EXPECT_TRUE(fmpz_is_one(fmpz_mod_poly_lead(part, ctx)));
            fmpz_mod_poly_rem(rest, whole, part, ctx);
            EXPECT_TRUE(fmpz_mod_poly_is_zero(rest, ctx)) << "signs " << signs;
            char* text = fmpz_poly_get_str(g);
            if (distinct.insert(text).second)
                fmpz_mod_poly_mul(product, product, part, ctx);
            flint_free(text);
        }
        EXPECT_EQ(distinct.size(), std::size_t{1} << (primes.size() - 1));
        EXPECT_TRUE(fmpz_mod_poly_equal(product, whole, ctx));
        for (auto* poly : {whole, part, product, rest})
            fmpz_mod_poly_clear(poly, ctx);
        fmpz_poly_clear(h);
        fmpz_poly_clear(g);
        fmpz_mod_ctx_clear(ctx);
        fmpz_clear(modulus);
    }
}

// The prover run on n with --certificate; its answer (the last line), the lines before it, and
// the file's text.
struct Answer {
    std::string word;
    std::vector<std::string> before;
    std::string certificate;
    bool written = false;
};

Answer RunProver(const std::string& n, const fs::path& file) {
    fs::remove(file);
    const std::string command =
        "echo " + n + " | " + std::string(ZINTROVA_TEST_PROVER) + " --certificate " + file.string();
    std::string output;
    if (FILE* out = ::popen(command.c_str(), "r")) {
        char buffer[64];
        while (std::fgets(buffer, sizeof buffer, out) != nullptr)
            output += buffer;
        ::pclose(out);
    }
    Answer answer;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        answer.before.push_back(line);
    if (!answer.before.empty()) {
        answer.word = answer.before.back();
        answer.before.pop_back();
    }
    answer.written = fs::exists(file);
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    answer.certificate = text.str();
    return answer;
}

class ProverCertificate : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::string(ZINTROVA_TEST_PROVER).empty() || !HaveGp())
            GTEST_SKIP() << "built without FLINT, or no gp to compare with";
        folder_ = fs::temp_directory_path() / ("zintrova-ecpp-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
};

// Rows are gp lines that set n. The -3 and -4 rows are primes just past 2^64 for which gp's
// qfbcornacchia shows an order of the curves for that D whose part above the primes below 2^12
// is a prime q below 2^64 and above the bound: -3 is the first discriminant tried and, alone,
// a whole batch of candidates for such an n; -4 is, for n = 2 mod 3.
TEST_F(ProverCertificate, GpAcceptsEveryCertificateTheProverWrites) {
    const std::string suits =
        "suits(n, d) = { my(r = qfbcornacchia(-d, 4*n), u, v, ts, m, s, q);"
        " if (type(r) != \"t_VEC\", return(0)); u = r[1]; v = r[2];"
        " ts = if (d == -3, [u, -u, (u + 3*v)/2, -(u + 3*v)/2, (u - 3*v)/2, -(u - 3*v)/2],"
        " [u, -u, 2*v, -2*v]);"
        " for (i = 1, #ts, m = n + 1 - ts[i]; s = 1;"
        " forprime (p = 2, 2^12, while (m % p == 0, m /= p; s *= p));"
        " if (s > 1 && m < 2^64 && m > (sqrtnint(n, 4) + 2)^2 && isprime(m), return(1)));"
        " 0 };\n"
        "cm(d, k) = { my(n = 2^64); while (1, n = nextprime(n + 1);"
        " if (n % k == (if (d == -3, 1, 5)) && suits(n, d), return(n))) };\n";
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"30 digits", "n = randomprime([10^29, 10^30])"},
        {"60 digits", "n = randomprime([10^59, 10^60])"},
        {"150 digits", "n = randomprime([10^149, 10^150])"},
        {"300 digits", "n = randomprime([10^299, 10^300])"},
        {"D = -3", "n = cm(-3, 3)"},
        {"D = -4", "n = cm(-4, 12)"},
        {"just past 2^64", "n = nextprime(2^64)"},
        {"below 2^64", "n = precprime(2^64)"},
    };
    std::string script = suits + "setrand(1995);\n";
    for (const auto& row : rows)
        script += row.second + "; print(n);\n";
    const auto numbers = AskGp(ZINTROVA_TEST_GP, script);
    ASSERT_EQ(numbers.size(), rows.size());
    std::string check;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].first);
        const fs::path file = folder_ / std::to_string(i);
        const Answer answer = RunProver(numbers[i], file);
        EXPECT_EQ(answer.word, "prime");
        // The elliptic-curve proof tells its progress before the answer; below 2^64 there is
        // none to tell.
        EXPECT_EQ(answer.before.empty(), rows[i].first == "below 2^64");
        ProverReport report;
        for (const std::string& line : answer.before)
            EXPECT_TRUE(ApplyProgressLine(line, report)) << line;
        const auto parsed = prover::ParseCertificate(answer.certificate);
        ASSERT_TRUE(parsed) << answer.certificate.substr(0, 200);
        EXPECT_EQ(parsed->n, mpz_class(numbers[i]));
        EXPECT_TRUE(prover::CertificateProves(parsed->n, parsed->levels));
        if (rows[i].first == "D = -3") {
            ASSERT_FALSE(parsed->levels.empty());
            EXPECT_EQ(parsed->levels[0].a4, 0) << "j = 0: y^2 = x^3 + b";
        }
        if (rows[i].first == "D = -4") {
            ASSERT_FALSE(parsed->levels.empty());
            const auto& l = parsed->levels[0];
            const mpz_class b = (l.y * l.y - (l.x * l.x + l.a4) * l.x) % l.n;
            EXPECT_EQ(b, 0) << "j = 1728: y^2 = x^3 + a x";
        }
        check += "print(primecertisvalid(read(\"" + file.string() + "\")));\n";
    }
    const auto valid = AskGp(ZINTROVA_TEST_GP, check);
    ASSERT_EQ(valid.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(valid[i], "1") << rows[i].first;
}

// Composites, with the probable-prime test and without it: no answer "prime", no file.
TEST_F(ProverCertificate, CompositesGetNone) {
    const std::vector<std::string> rows = {
        // a strong pseudoprime to the first twelve prime bases
        "n = 318665857834031151167461",
        // a strong pseudoprime to base 2 that is a Carmichael number
        "n = 3329793221157599479217929",
        // Carmichael numbers (6k + 1)(12k + 1)(18k + 1)
        "k = 10^8; while(!(isprime(6*k+1) && isprime(12*k+1) && isprime(18*k+1)), k++); "
        "n = (6*k+1) * (12*k+1) * (18*k+1)",
        "k = 10^20; while(!(isprime(6*k+1) && isprime(12*k+1) && isprime(18*k+1)), k++); "
        "n = (6*k+1) * (12*k+1) * (18*k+1)",
        "n = randomprime([10^29, 10^30]) * randomprime([10^29, 10^30])",
        "n = randomprime([10^99, 10^100]) * randomprime([10^99, 10^100])",
        "n = 2^64 + 1",
    };
    std::string script = "setrand(3);\n";
    for (const std::string& row : rows)
        script += row + "; print(n);\n";
    const auto numbers = AskGp(ZINTROVA_TEST_GP, script);
    ASSERT_EQ(numbers.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i]);
        const Answer answer = RunProver(numbers[i], folder_ / "c");
        EXPECT_TRUE(answer.word == "composite" || answer.word == "unknown") << answer.word;
        EXPECT_FALSE(answer.written);
        // The elliptic-curve proof itself, without the probable-prime test before it.
        if (i < 5) {
            EXPECT_FALSE(prover::EcppProve(mpz_class(numbers[i]), 2));
        }
    }
}

// A command line the prover does not understand is told on standard error, with exit status 2,
// and nothing is proven or written.
TEST_F(ProverCertificate, ACommandLineItDoesNotUnderstandGetsItsUsage) {
    for (const std::string arguments : {"--certificate", "1 2", "--certificate a --certificate"}) {
        SCOPED_TRACE(arguments);
        const std::string command = "echo 1000000000000000000000000000057 | " +
                                    std::string(ZINTROVA_TEST_PROVER) + " " + arguments +
                                    " 2>&1; echo \"status $?\"";
        std::string output;
        if (FILE* out = ::popen(command.c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, out) != nullptr)
                output += buffer;
            ::pclose(out);
        }
        EXPECT_EQ(output, "usage: zintrova95-prover [PARENT_PID] [--certificate FILE] < NUMBER\n"
                          "status 2\n");
    }
}

// Primes that are 3 mod 8 and no square mod any odd prime below a bound: no discriminant made of
// those primes passes the genus test, and of -4, 8 and -8 only -8 does, so the table's cheap
// passes find nothing at the first level. gp makes them by the Chinese remainder theorem and a
// search upwards from 10^(digits - 1).
const char* const kNonResidues =
    "nonresidues(digits, b) = { my(m = Mod(3, 8), k, n);"
    " forprime(p = 3, b - 1, my(z = 2); while (kronecker(z, p) != -1, z++);"
    " m = chinese(m, Mod(z, p)));"
    " k = 10^(digits - 1) \\ m.mod; while (!ispseudoprime(n = lift(m) + k * m.mod), k++); n };\n";

// The prover's certificate for such primes, where the modulus of the conditions is most of the
// number's length; a 1,300-digit one, no square mod any odd prime below 3,000, is in bench/.
TEST_F(ProverCertificate, PrimesThatAreNoSquareModTheSmallPrimesGetOne) {
    const std::vector<std::pair<int, int>> rows = {{300, 600}, {600, 1300}};
    std::string script = kNonResidues;
    for (const auto& [digits, bound] : rows)
        script +=
            "print(nonresidues(" + std::to_string(digits) + ", " + std::to_string(bound) + "));\n";
    const auto numbers = AskGp(ZINTROVA_TEST_GP, script);
    ASSERT_EQ(numbers.size(), rows.size());
    std::string check;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].first);
        const fs::path file = folder_ / ("nonresidue" + std::to_string(i));
        EXPECT_EQ(RunProver(numbers[i], file).word, "prime");
        check += "print(primecertisvalid(read(\"" + file.string() + "\")));\n";
    }
    const auto valid = AskGp(ZINTROVA_TEST_GP, check);
    ASSERT_EQ(valid.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(valid[i], "1") << rows[i].first << " digits";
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
    prover::EcppCertificate certificate;
    for (const prover::EcppStep& step : descent.steps) {
        prover::EcppCurve curve;
        ASSERT_TRUE(prover::FindCurve(step, curve));
        certificate.push_back({step.n, step.t, step.s, curve.a4, curve.x, curve.y});
    }
    EXPECT_TRUE(prover::CertificateProves(n, certificate));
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
