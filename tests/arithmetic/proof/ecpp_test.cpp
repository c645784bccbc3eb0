// The elliptic-curve proof as a whole: the prover's certificates against gp's check, composites,
// which never get a certificate, and a proof where no thread can start.

#include "arithmetic/proof/prover/ecpp.hpp"
#include "arithmetic/proof/prover_output.hpp"
#include "tests/support/ask_gp.hpp"
#include "tests/support/backtracking_prime.hpp"
#include "tests/support/gp_prime_forms.hpp"
#include "tests/support/without_threads.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace zintrova::test {
namespace {

namespace fs = std::filesystem;

bool HaveGp() {
    return !std::string(ZINTROVA_TEST_GP).empty();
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
    const std::string suits = kSmallCmPrimes;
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
    for (const std::string arguments : {"--certificate", "1 2", "--certificate a --certificate",
                                        "--threads 0", "--primo", "--bogus"}) {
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
        EXPECT_EQ(output, "usage: zintrova95-prover [PARENT_PID] [--threads N] "
                          "[--certificate FILE] [--primo FILE] < NUMBER\n"
                          "status 2\n");
    }
}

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

// Where no thread can start, the curves that the other threads would have built are built on
// this one after the way down, and the certificate is as good.
TEST(EcppProve, ProvesOnTheCallingThreadWhereNoThreadStarts) {
    const int status = ExitStatusWithoutThreads([] {
        mpz_class n("1000000000000000000000000000000000000000000000000000000000000");
        mpz_nextprime(n.get_mpz_t(), n.get_mpz_t());
        const auto certificate = prover::EcppProve(n, 4);
        if (!certificate)
            return 1;
        return prover::CertificateProves(n, *certificate) && !certificate->empty() ? 0 : 2;
    });
    if (status == -1)
        GTEST_SKIP() << "no process without threads to be had here";
    EXPECT_EQ(status, 0) << "1: no certificate, 2: not a proof";
}

// A level whose level below found nothing gets no curve, on one thread or two.
TEST(EcppProve, BuildsNoCurveForALevelUndoneBeforeTheLevelBelowSettled) {
    const mpz_class n(kBacktrackingPrime);
    prover::DescentLimits limits;
    limits.discriminants = kBacktrackingTable;
    for (unsigned threads : {1u, 2u}) {
        std::size_t curves = 0;
        const auto certificate =
            prover::EcppProve(n, threads, limits, [&](const prover::EcppProgress& progress) {
                curves = progress.curves;
            });
        ASSERT_TRUE(certificate) << threads << " threads";
        EXPECT_EQ(curves, certificate->size()) << threads << " threads";
    }
}

} // namespace
} // namespace zintrova::test
