// The prover's --primo FILE: in one run with --certificate, the same proof in Primo's form, as gp
// exports the gp form with primecertexport(cert, 1), section by section.

#include "tests/support/ask_gp.hpp"
#include "tests/support/gp_prime_forms.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zintrova::test {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A Primo text as its sections, each its header line and what follows up to the next.
using Sections = std::vector<std::pair<std::string, std::string>>;

Sections Split(const std::string& text) {
    Sections sections;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with('['))
            sections.emplace_back(line, "");
        else if (!sections.empty())
            sections.back().second += line + '\n';
        else
            sections.emplace_back("", line + '\n');
    }
    return sections;
}

// The sections but the comments, which say who wrote the file.
Sections WithoutComments(Sections sections) {
    std::erase_if(sections, [](const auto& section) { return section.first == "[Comments]"; });
    return sections;
}

class PrimoCertificate : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::string(ZINTROVA_TEST_PROVER).empty() || std::string(ZINTROVA_TEST_GP).empty())
            GTEST_SKIP() << "built without FLINT, or no gp to compare with";
        folder_ = fs::temp_directory_path() / ("zintrova-primo-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
};

// The D = -3 and D = -4 rows are primes just past 2^64 whose first level is a curve of j = 0
// and j = 1728, which Primo gives by its coefficients rather than by j (see ecpp_test.cpp).
TEST_F(PrimoCertificate, OneRunWritesTheSameProofInGpsFormAndInPrimosAsGpExportsIt) {
    const std::string suits = kSmallCmPrimes;
    struct Row {
        const char* what;
        const char* gp;
        const char* curves; // how its levels give their curves: the first, or anywhere
    } rows[] = {
        // most levels by j, a few by their coefficients
        {"300 digits", "n = randomprime([10^299, 10^300])", "\nJ="},
        {"150 digits", "n = randomprime([10^149, 10^150])", "\nJ="},
        {"D = -3", "n = cm(-3, 3)", "\\[1\\]\nS=.*\nW=.*\nA=0x0\nB=.*\nT="},
        {"D = -4", "n = cm(-4, 12)", "\\[1\\]\nS=.*\nW=.*\nA=.*\nB=0x0\nT="},
        {"below 2^64, no levels", "n = precprime(2^64)", nullptr},
    };
    std::string script = suits + "setrand(95);\n";
    for (const Row& row : rows)
        script += std::string(row.gp) + "; print(n);\n";
    const std::vector<std::string> numbers = AskGp(ZINTROVA_TEST_GP, script);
    ASSERT_EQ(numbers.size(), std::size(rows));

    std::string exports;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const fs::path gpForm = folder_ / (std::to_string(i) + ".gp");
        const fs::path primo = folder_ / (std::to_string(i) + ".primo");
        const std::string command = "echo " + numbers[i] + " | " + ZINTROVA_TEST_PROVER +
                                    " --certificate " + gpForm.string() + " --primo " +
                                    primo.string() + " | tail -n 1";
        std::string answer;
        if (FILE* out = ::popen(command.c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, out) != nullptr)
                answer += buffer;
            ::pclose(out);
        }
        EXPECT_EQ(answer, "prime\n") << rows[i].what;
        exports += "write1(\"" + (folder_ / (std::to_string(i) + ".export")).string() +
                   "\", primecertexport(read(\"" + gpForm.string() + "\"), 1));\n" +
                   "print(primecertisvalid(read(\"" + gpForm.string() + "\")));\n";
    }
    const std::vector<std::string> valid = AskGp(ZINTROVA_TEST_GP, exports);
    EXPECT_EQ(valid, std::vector<std::string>(std::size(rows), "1"));

    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].what);
        const Sections ours = Split(Read(folder_ / (std::to_string(i) + ".primo")));
        const Sections gps = Split(Read(folder_ / (std::to_string(i) + ".export")));
        ASSERT_GE(gps.size(), 3u) << "gp exported nothing";
        ASSERT_EQ(ours.front().first, "[PRIMO - Primality Certificate]");
        ASSERT_GE(ours.size(), 3u);
        EXPECT_EQ(ours[1].first, "[Comments]");
        const Sections compared = WithoutComments(ours);
        const Sections expected = WithoutComments(gps);
        ASSERT_EQ(compared.size(), expected.size());
        for (std::size_t s = 0; s < expected.size(); ++s) {
            EXPECT_EQ(compared[s].first, expected[s].first);
            EXPECT_EQ(compared[s].second, expected[s].second) << expected[s].first;
        }
        const std::string text = Read(folder_ / (std::to_string(i) + ".primo"));
        if (rows[i].curves != nullptr) {
            EXPECT_TRUE(std::regex_search(text, std::regex(rows[i].curves))) << text;
        } else {
            EXPECT_EQ(compared.back().first, "[Candidate]");
        }
    }
}

} // namespace
} // namespace zintrova::test
