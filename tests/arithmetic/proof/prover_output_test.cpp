// The prover's output as the program reads it: its progress lines (each read as in
// prover_protocol_test.cpp), then its answer as the last line, in whatever pieces it comes; an
// output that no prover writes is not believed, and one without end costs no more than a line.

#include "arithmetic/proof/prover_output.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>

namespace zintrova {

void PrintTo(const ProverReport& r, std::ostream* out) {
    *out << "{" << r.bits << ", " << r.levelBits << ", " << r.levels << ", " << r.curves << ", "
         << (r.checking ? "checking" : "not checking") << "}";
}

namespace test {
namespace {

// Each output is read whole, a byte at a time, and in pieces of seven bytes: the same each way.
TEST(ProverOutput, TakesProgressLinesThenTheAnswerAsTheLastLine) {
    const std::string longest(ProverOutput::kMaxProverLine, '7');
    struct Case {
        const char* what;
        std::string bytes;
        bool broken;
        std::string answer;
        std::uint64_t reports;
        std::optional<ProverReport> report;
    } cases[] = {
        {"progress, then the answer", "ecpp 1262 1262 0 0\necpp 1262 900 18 4\ncheck\nprime\n",
         false, "prime", 3, ProverReport{1262, 900, 18, 4, true}},
        {"the answer alone", "composite\n", false, "composite", 0, std::nullopt},
        {"Windows' line ends", "ecpp 1262 900 18 4\r\nprime\r\n", false, "prime", 1,
         ProverReport{1262, 900, 18, 4, false}},
        {"no line end after the answer", "ecpp 1262 900 18 4\nunknown", false, "unknown", 1,
         ProverReport{1262, 900, 18, 4, false}},
        {"a word no prover answers, left for the caller", "maybe\n", false, "maybe", 0,
         std::nullopt},
        {"the longest line there may be", longest + "\n", false, longest, 0, std::nullopt},
        {"nothing", "", false, "", 0, std::nullopt},
        {"progress but no answer", "ecpp 1262 900 18 4\n", false, "", 1,
         ProverReport{1262, 900, 18, 4, false}},
        {"garbage before the answer", "ecpp 1262 900 18 4\nhello\nprime\n", true, "", 1,
         ProverReport{1262, 900, 18, 4, false}},
        {"an empty line before the answer", "\nprime\n", true, "", 0, std::nullopt},
        {"a line after the answer", "prime\ncomposite\n", true, "", 0, std::nullopt},
        {"progress after the answer", "prime\necpp 1262 900 18 4\n", true, "", 0, std::nullopt},
        {"a line too long", longest + "7\nprime\n", true, "", 0, std::nullopt},
        {"a last line too long", "ecpp 1262 900 18 4\n" + longest + "7", true, "", 1,
         ProverReport{1262, 900, 18, 4, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::size_t piece : {c.bytes.size() + 1, std::size_t{1}, std::size_t{7}}) {
            SCOPED_TRACE("in pieces of " + std::to_string(piece));
            ProverOutput output;
            for (std::size_t at = 0; at < c.bytes.size(); at += piece)
                output.Add(std::string_view(c.bytes).substr(at, piece));
            EXPECT_EQ(output.answer(), "") << "an answer before the output ended";
            output.End();
            EXPECT_EQ(output.broken(), c.broken);
            EXPECT_EQ(output.answer(), c.answer);
            EXPECT_EQ(output.reports(), c.reports);
            EXPECT_EQ(output.report(), c.report);
        }
    }
}

// A prover that writes on and on: its progress is still followed, a line without end is
// refused once it is too long, and neither is kept.
TEST(ProverOutput, AnOutputWithoutEndIsFollowedOrRefused) {
    ProverOutput progress;
    const std::string lines = "ecpp 1262 900 18 4\necpp 1262 880 19 4\n";
    for (int i = 0; i < 500000; ++i)
        progress.Add(lines);
    EXPECT_FALSE(progress.broken());
    EXPECT_EQ(progress.reports(), 1000000u);
    EXPECT_EQ(progress.report(), (ProverReport{1262, 880, 19, 4, false}));

    ProverOutput endless;
    const std::string digits(4096, '7');
    for (int i = 0; i < 1000; ++i)
        endless.Add(digits);
    EXPECT_TRUE(endless.broken());
    endless.Add("\nprime\n");
    endless.End();
    EXPECT_EQ(endless.answer(), "");
}

} // namespace
} // namespace test
} // namespace zintrova
