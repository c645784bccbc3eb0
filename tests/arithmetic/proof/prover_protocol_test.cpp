// What the program and the prover say to each other: each thing one side writes, the other reads
// back as it was meant, the bytes are those the prover has always written, and what neither side
// writes is refused.

#include "arithmetic/proof/prover_protocol.hpp"

#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace zintrova {

// Stands in zintrova, outside the anonymous namespace below, so that GoogleTest finds it by the
// argument's type: a failed comparison then shows the fields rather than raw bytes.
void PrintTo(const ProverReport& r, std::ostream* out) {
    *out << "{" << r.bits << ", " << r.levelBits << ", " << r.levels << ", " << r.curves << ", "
         << (r.checking ? "checking" : "not checking") << "}";
}

// The names are put in quotes so that an empty one, or one with spaces, can be told apart in a
// failure.
void PrintTo(const ProverOptions& o, std::ostream* out) {
    *out << "{parent '" << o.parent << "', " << o.threads << " threads, certificate '"
         << o.certificate << "', primo '" << o.primo << "'}";
}

namespace test {
namespace {

std::optional<ProverOptions> Read(const std::vector<std::string>& arguments) {
    // The program's own name is not put in front: the first element is already an argument, so
    // {"4242"} reads as the parent 4242.
    std::vector<const char*> argv;
    // By reference, as the pointers kept in argv must outlive the loop: c_str() of a copy would
    // dangle after each turn.
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    return ReadProverArguments(argv);
}

// One table serves both directions. A field at its default writes nothing, so {"4242", 0, "", ""}
// gives the single argument "4242", and reading that must bring back 0 threads and empty names.
TEST(ProverArguments, AreReadBackAsTheyWereWritten) {
    struct Case {
        ProverOptions options;
        std::vector<std::string> arguments;
    } cases[] = {
        {{}, {}},
        {{"4242", 0, "", ""}, {"4242"}},
        {{"4242", 1, "", ""}, {"4242", "--threads", "1"}},
        {{"", 8, "", ""}, {"--threads", "8"}},
        {{"4242", 0, "cert.gp", ""}, {"4242", "--certificate", "cert.gp"}},
        {{"", 0, "", "cert.primo"}, {"--primo", "cert.primo"}},
        {{"7", kMaxProverThreads, "a folder/with spaces & \"quotes\".gp", "b.primo"},
         {"7", "--threads", "1024", "--certificate", "a folder/with spaces & \"quotes\".gp",
          "--primo", "b.primo"}},
        // a file whose name reads as an option is still the file
        {{"", 0, "--threads", "--certificate"},
         {"--certificate", "--threads", "--primo", "--certificate"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        // The whole list is compared, which also fixes the order of writing: parent, threads,
        // certificate, primo.
        EXPECT_EQ(ProverArguments(c.options), c.arguments);
        EXPECT_EQ(Read(c.arguments), c.options);
    }
}

// The parent is the one argument with no option before it, so it must be recognised last and
// between two options as well as first.
TEST(ProverArguments, InAnyOrder) {
    const ProverOptions options{"99", 2, "c.gp", "c.primo"};
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--primo", "c.primo", "--certificate", "c.gp", "--threads", "2",
                                   "99"},
          std::vector<std::string>{"--threads", "2", "99", "--certificate", "c.gp", "--primo",
                                   "c.primo"}})
        EXPECT_EQ(Read(arguments), options) << ::testing::PrintToString(arguments);
}

// The cases are an option with its value absent or empty, a second bare argument, a thread count
// outside 1 to 1024 or not made of digits alone, and options that do not exist. The twenty nines
// exceed what 64 bits hold, so an overflow must be refused too, not wrapped into range.
TEST(ProverArguments, ACommandLineNoProgramWritesIsRefused) {
    const std::vector<std::vector<std::string>> refused = {
        {"--certificate"},
        {"--certificate", ""},
        {"1", "2"},
        {"--certificate", "a", "--certificate"},
        {"--primo"},
        {"--primo", ""},
        {"--threads"},
        {"--threads", "0"},
        {"--threads", "1025"},
        {"--threads", "-1"},
        {"--threads", "+2"},
        {"--threads", "2x"},
        {"--threads", " 2"},
        {"--threads", "99999999999999999999"},
        {"--thread", "2"},
        {"--bogus"},
    };
    for (const auto& arguments : refused)
        EXPECT_EQ(Read(arguments), std::nullopt) << ::testing::PrintToString(arguments);
}

// The question read back one character at a time, as the prover reads its standard input.
std::optional<std::string> ReadBack(const std::string& bytes, std::size_t* taken = nullptr) {
    std::size_t at = 0;
    const auto next = [&] {
        // Without the cast, a byte 0xFF in a signed char would be -1 and look like EOF. At the end
        // `at` stays put, so it counts bytes handed out, not calls.
        return at < bytes.size() ? static_cast<unsigned char>(bytes[at++]) : EOF;
    };
    auto digits = ReadQuestion(next);
    // Copied only after ReadQuestion returns, since `next` moves `at` while it runs.
    if (taken != nullptr)
        *taken = at;
    return digits;
}

// The longest question here has exactly kMaxQuestionDigits digits; the next test refuses one digit
// more, so the two together fix the limit.
TEST(ProverQuestion, IsReadBackAsItWasWritten) {
    for (const std::string& digits : {std::string("2"), std::string("618970019642690137449562111"),
                                      std::string(kMaxQuestionDigits, '9')}) {
        SCOPED_TRACE(digits.size());
        const std::string line = QuestionLine(digits);
        EXPECT_EQ(line, digits + "\n");
        EXPECT_EQ(ReadBack(line), digits);
    }
    // A question whose line end never came, as from `printf 97 |`.
    EXPECT_EQ(ReadBack("97"), "97");
}

// The prover answers "unknown" at once to what is no number, and reads no further.
TEST(ProverQuestion, WhatIsNoNumberIsRefusedWithoutReadingOn) {
    struct Case {
        std::string bytes;
        // Calls to the reader up to and including the one that settles the refusal: "12a45\n" is
        // given up at the 'a', so 3. With too many digits it is the first one past the limit,
        // however many follow.
        std::size_t taken;
    } cases[] = {
        {"", 1},
        {"\n", 1},
        {"12a45\n", 3},
        {"-5\n", 1},
        {" 5\n", 1},
        {"5 \n", 2},
        {"1e9\n", 2},
        {"5\r\n", 2},
        {std::string(kMaxQuestionDigits + 1, '7') + "\n", kMaxQuestionDigits + 1},
        {std::string(kMaxQuestionDigits + 100, '7'), kMaxQuestionDigits + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 20) + " (" + std::to_string(c.bytes.size()) + " bytes)");
        std::size_t taken = 0;
        EXPECT_EQ(ReadBack(c.bytes, &taken), std::nullopt);
        // For the empty question the one call meets the end and takes no byte, so the expected 1
        // is cut down to 0.
        EXPECT_EQ(taken, std::min(c.taken, c.bytes.size()));
    }
}

TEST(ProverAnswer, EachWordIsReadBackAndNoOther) {
    struct Case {
        ProverAnswer answer;
        const char* word; // as the prover has always written it
    } cases[] = {
        {ProverAnswer::Prime, "prime"},
        {ProverAnswer::Composite, "composite"},
        {ProverAnswer::Unknown, "unknown"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AnswerWord(c.answer), c.word);
        EXPECT_EQ(ReadAnswer(AnswerWord(c.answer)), c.answer);
    }
    // Near misses in case, spaces, a trailing CR and length: the word must match whole, so a line
    // end has to be removed before ReadAnswer is called.
    for (const char* other : {"", "Prime", "prime ", " prime", "prime\r", "maybe", "primes"})
        EXPECT_EQ(ReadAnswer(other), std::nullopt) << other;
}

TEST(ProgressLine, IsReadBackAsItWasWrittenInTheProversBytes) {
    struct Case {
        ProverReport report;
        const char* line;
    } cases[] = {
        {{1262, 1262, 0, 0, false}, "ecpp 1262 1262 0 0\n"},
        {{1262, 55, 58, 57, false}, "ecpp 1262 55 58 57\n"},
        {{9999999, 9999999, 9999999, 9999999, false}, "ecpp 9999999 9999999 9999999 9999999\n"},
        {{1262, 55, 58, 58, true}, "check\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string line = ProgressLine(c.report);
        EXPECT_EQ(line, c.line);
        // Asserted, as the lines below drop the last byte on the strength of it.
        ASSERT_EQ(line.back(), '\n');
        EXPECT_LE(line.size() - 1, kMaxLineBytes);
        // "check" tells only that the check runs: the rest is the line before's.
        ProverReport read{c.report.bits, c.report.levelBits, c.report.levels, c.report.curves,
                          false};
        // A line with numbers is read into an empty report, so that each of the four must come
        // from the line itself.
        if (!c.report.checking)
            read = {};
        EXPECT_TRUE(ApplyProgressLine(std::string_view(line).substr(0, line.size() - 1), read));
        EXPECT_EQ(read, c.report);
    }
}

// Every state of a proof of 300 to 13,000 bits, as the way down and the curves go: read back.
TEST(ProgressLine, EveryStateOfAProofIsReadBack) {
    // Each step takes off about a seventh, and at least 1, so the loop ends: 300 goes to 257,
    // which gives 43 / 20 = 2 levels and 43 / 40 = 1 curve.
    for (std::uint32_t bits : {300u, 1262u, 3322u, 13000u})
        for (std::uint32_t at = bits; at > 10; at -= at / 7 + 1) {
            const ProverReport report{bits, at, (bits - at) / 20, (bits - at) / 40, false};
            std::string line = ProgressLine(report);
            line.pop_back();
            ProverReport read;
            ASSERT_TRUE(ApplyProgressLine(line, read)) << line;
            ASSERT_EQ(read, report) << line;
        }
}

TEST(ApplyProgressLine, TakesTheProversLinesAndNothingElse) {
    // Nonzero and unlike the numbers in the table, so that a field wrongly kept or wrongly
    // overwritten shows.
    const ProverReport before{1000, 500, 20, 7, false};
    struct Case {
        const char* line;
        // Empty where the line must be refused. 4294967297 is 2^32 + 1: cut to 32 bits it would
        // become 1, and "ecpp 1 1 1 1" has no level above n to give it away.
        std::optional<ProverReport> taken;
    } cases[] = {
        {"ecpp 1262 1262 0 0", ProverReport{1262, 1262, 0, 0, false}},
        {"ecpp 1262 55 58 57", ProverReport{1262, 55, 58, 57, false}},
        {"ecpp 9999999 9999999 9999999 9999999",
         ProverReport{9999999, 9999999, 9999999, 9999999, false}},
        // the rest of the state stays as the line before told it
        {"check", ProverReport{1000, 500, 20, 7, true}},
        {"ecpp 1262 1263 1 0", std::nullopt}, // a level above n
        {"ecpp 0 0 0 0", std::nullopt},
        {"ecpp 1262 55 58", std::nullopt},
        {"ecpp 1262 55 58 57 1", std::nullopt},
        {"ecpp 1262  55 58 57", std::nullopt},
        {"ecpp 1262 55 58 57 ", std::nullopt},
        {" ecpp 1262 55 58 57", std::nullopt},
        {"ecpp -1262 55 58 57", std::nullopt},
        {"ecpp +1262 55 58 57", std::nullopt},
        {"ecpp 1262 55 58 0x39", std::nullopt},
        {"ecpp 1262 55 5.8 57", std::nullopt},
        {"ecpp 10000000 55 58 57", std::nullopt}, // past seven digits
        {"ecpp 4294967297 1 1 1", std::nullopt},
        {"ecpp 1262 55 58 57\r", std::nullopt}, // line ends are the reader's to take off
        {"ECPP 1262 55 58 57", std::nullopt},
        {"ecpp", std::nullopt},
        {"check ", std::nullopt},
        {"checking", std::nullopt},
        {"", std::nullopt},
        {"prime", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ProverReport report = before;
        EXPECT_EQ(ApplyProgressLine(c.line, report), c.taken.has_value());
        // A refused line must leave the report untouched, even when only its last number is bad,
        // as in "ecpp 1262 55 58 0x39": nothing may be stored before the whole line has been read.
        EXPECT_EQ(report, c.taken.value_or(before));
    }
}

} // namespace
} // namespace test
} // namespace zintrova
