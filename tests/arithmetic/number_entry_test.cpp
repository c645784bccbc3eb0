#include "arithmetic/number_entry.hpp"
#include "tests/support/shown_text.hpp"

#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace zintrova::test {
namespace {

using namespace std::string_view_literals;

constexpr double kInf = HUGE_VAL;

// Digits of other scripts: Arabic-Indic one and two, full-width one and two.
constexpr std::string_view kArabicIndic12 = "\u0661\u0662";
constexpr std::string_view kFullWidth12 = "\uFF11\uFF12";

TEST(ContainsComma, LooksForTheAsciiCommaOnly) {
    const struct {
        std::string_view text;
        bool comma;
    } cases[] = {
        {"1,000", true},       {",", true},           {"abc,", true},
        {"", false},           {"1.000", false},      {"1 000", false},
        {"1'000", false},      {"1\u066C000", false}, // Arabic thousands separator
        {"1\uFF0C000", false},                        // full-width comma
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ContainsComma(c.text), c.comma) << Shown(c.text);
    }
}

TEST(IsNumericText, AcceptsPlainDecimalNumbersBetweenBlanks) {
    constexpr std::string_view numbers[] = {
        "7",           "-7",         "+7",    "007",           "7.",
        ".5",          "-.5",        "7.5",   "1e5",           "1E5",
        "1e+5",        "1E-5",       "2.5e3", ".5e1",          "7.e3",
        "-0",          " 7",         "7 ",    "1e99999999999", "\t7\n",
        "\r\n 7 \r\n", "  -7.5e-3\t"};
    for (const std::string_view text : numbers) {
        EXPECT_TRUE(IsNumericText(text)) << Shown(text);
    }
}

TEST(IsNumericText, RefusesEverythingElse) {
    constexpr std::string_view others[] = {
        "",    " ",   "\t\n\r", "+",      "-",     ".",   "-.",           "e5",         ".e5",
        "1e",  "1e+", "1.2.3",  "1 7",    "- 7",   "7-",  "--7",          "+-7",        "1e5.5",
        "1d5", "1D5", "0x10",   "&H10",   "nan",   "NaN", "inf",          "-Infinity",  "1,000",
        "3,5", "$5",  "(5)",    "5%",     "12abc", "abc", kArabicIndic12, kFullWidth12, "7\0"sv,
        "\v7", "\f7", "7\x7F",  "7\u00A0" /* no-break space */};
    for (const std::string_view text : others) {
        EXPECT_FALSE(IsNumericText(text)) << Shown(text);
    }
}

TEST(ReadNumber, ReadsTheLeadingNumberWithBlanksRemoved) {
    const struct {
        std::string_view text;
        double value;
    } cases[] = {
        {"", 0},
        {" ", 0},
        {"7", 7},
        {"-7", -7},
        {"+7", 7},
        {"7.", 7},
        {".5", 0.5},
        {"-.5", -0.5},
        {"1.5e2", 150},
        {"1e-3", 0.001},
        {"1 0 0", 100},
        {"\t1\n0 0\n", 100},
        {"- 5", -5},
        {"1 e 3", 1000},
        {"12abc", 12},
        {"100 primes please", 100},
        {"1,000", 1},
        {"1.2.3", 1.2},
        {"1e5.5", 1e5},
        {"7.e3", 7000},
        // E or D, in either case; an exponent letter without digits ends the number.
        {"1E3", 1000},
        {"1d3", 1000},
        {"1D-3", 0.001},
        {"1e", 1},
        {"1e+", 1},
        {"1ex", 1},
        // Texts that do not begin with a number.
        {"abc", 0},
        {"--5", 0},
        {"+-5", 0},
        {".", 0},
        {"nan", 0},
        {"inf", 0},
        {"0x10", 0}, // a zero followed by letters
        {"&H10", 0},
        {kArabicIndic12, 0},
        {kFullWidth12, 0},
        // A carriage return is not removed: it ends the number, or comes before any.
        {"7\r", 7},
        {"7\r1", 7},
        {"\r7", 0},
        // Correct rounding, including digits beyond the seventeenth.
        {"0.1", 0.1},
        {"9007199254740993", 9007199254740992.0},
        {"9007199254740995", 9007199254740996.0},
        {"9007199254740993.000000000000000000001", 9007199254740994.0},
        {"1.7976931348623157e308", DBL_MAX},
        {"4.9406564584124654e-324", 4.9406564584124654e-324},
        {"2.4703282292062328e-324", 4.9406564584124654e-324},
        {"2.4703282292062327e-324", 0},
        // Beyond the range of a double.
        {"1.7976931348623159e308", kInf},
        {"1e400", kInf},
        {"1e99999999999", kInf},
        {"-1e99999999999", -kInf},
        {"1e-99999999999", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadNumber(c.text), c.value) << Shown(c.text);
    }
}

TEST(ReadNumber, ReadsHugeTextsWithoutTroubleOrRoundingErrors) {
    const std::string ones(100'000, '1');
    const std::string zeros(100'000, '0');
    const struct {
        std::string text;
        double value;
    } cases[] = {
        {ones, kInf},
        {"-" + ones, -kInf},
        {zeros + "7", 7},
        {"0." + zeros + "1", 0},
        {ones + "." + ones, kInf},
        {"1e" + std::string(100'000, '9'), kInf},
        {"1e-" + std::string(100'000, '9'), 0},
        {"1" + std::string(100'000, ' ') + "2", 12},
        // More digits than the reader keeps: the dropped ones still decide the rounding.
        {"9007199254740993" + std::string(1000, '0') + "1e-1001", 9007199254740994.0},
        {"9007199254740993" + std::string(1000, '0') + "e-1000", 9007199254740992.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadNumber(c.text), c.value) << Shown(c.text);
    }
}

struct RuleCase {
    std::string_view text;
    EntryOutcome outcome;
    double value;
};

void ExpectDecisions(EntryDecision (*rules)(std::string_view), const RuleCase* begin,
                     const RuleCase* end) {
    for (const RuleCase* c = begin; c != end; ++c) {
        const EntryDecision decision = rules(c->text);
        EXPECT_EQ(decision.outcome, c->outcome) << Shown(c->text);
        EXPECT_EQ(decision.value, c->value) << Shown(c->text);
    }
}

TEST(ApplyCheckRules, ReadsFirstThenRefusesCommasThenAnythingNotWhollyANumber) {
    constexpr RuleCase cases[] = {
        {"", EntryOutcome::Ignored, 0},
        {" ", EntryOutcome::RefusedInvalid, 0},
        {"\t\t", EntryOutcome::RefusedInvalid, 0},
        {"\n", EntryOutcome::RefusedInvalid, 0},
        {"17", EntryOutcome::Accepted, 17},
        {" 17", EntryOutcome::Accepted, 17},
        {"7.0", EntryOutcome::Accepted, 7},
        {"7.5", EntryOutcome::Accepted, 7.5},
        {"7.", EntryOutcome::Accepted, 7},
        {".5", EntryOutcome::Accepted, 0.5},
        {"-5", EntryOutcome::Accepted, -5},
        {"+5", EntryOutcome::Accepted, 5},
        {"0", EntryOutcome::Accepted, 0},
        {"-0", EntryOutcome::Accepted, 0},
        {"1e3", EntryOutcome::Accepted, 1000},
        {"1E-3", EntryOutcome::Accepted, 0.001},
        {"1e+3", EntryOutcome::Accepted, 1000},
        {"1e99999999999", EntryOutcome::Accepted, kInf},
        {"1,000", EntryOutcome::RefusedComma, 1},
        {"1,009", EntryOutcome::RefusedComma, 1},
        {",abc", EntryOutcome::RefusedComma, 0},
        {"12abc", EntryOutcome::RefusedInvalid, 12},
        {"abc", EntryOutcome::RefusedInvalid, 0},
        {"1 7", EntryOutcome::RefusedInvalid, 17},
        {"1D3", EntryOutcome::RefusedInvalid, 1000},
        {"nan", EntryOutcome::RefusedInvalid, 0},
        {"inf", EntryOutcome::RefusedInvalid, 0},
        {"0x10", EntryOutcome::RefusedInvalid, 0},
        {"$5", EntryOutcome::RefusedInvalid, 0},
        {"-", EntryOutcome::RefusedInvalid, 0},
        {kArabicIndic12, EntryOutcome::RefusedInvalid, 0},
        {kFullWidth12, EntryOutcome::RefusedInvalid, 0},
        // Carriage returns are blanks to both the numeric test and the reading, as in a line
        // copied out of a CRLF file; inside the number they still refuse it.
        {"\r7", EntryOutcome::Accepted, 7},
        {"\r17", EntryOutcome::Accepted, 17},
        {"\r13\r", EntryOutcome::Accepted, 13},
        {"\r\n 13 ", EntryOutcome::Accepted, 13},
        {"-\r\n1.5e\r", EntryOutcome::RefusedInvalid, -1.5},
        {"7\r1", EntryOutcome::RefusedInvalid, 71},
        {"\r", EntryOutcome::RefusedInvalid, 0},
    };
    ExpectDecisions(ApplyCheckRules, std::begin(cases), std::end(cases));
}

TEST(ApplyGenerateRules, RefusesCommasThenBoundsBelowThreeAndIgnoresWhatFollowsTheNumber) {
    constexpr RuleCase cases[] = {
        {"", EntryOutcome::Ignored, 0},
        {" ", EntryOutcome::RefusedInvalid, 0},
        {"\t\n", EntryOutcome::RefusedInvalid, 0},
        {"1,000", EntryOutcome::RefusedComma, 0},
        {"abc,1", EntryOutcome::RefusedComma, 0},
        {"2", EntryOutcome::RefusedInvalid, 2},
        {"2.5", EntryOutcome::RefusedInvalid, 2.5},
        {"2.9999", EntryOutcome::RefusedInvalid, 2.9999},
        {"-7", EntryOutcome::RefusedInvalid, -7},
        {"3", EntryOutcome::Accepted, 3},
        {"3.5", EntryOutcome::Accepted, 3.5},
        {"20", EntryOutcome::Accepted, 20},
        {"12abc", EntryOutcome::Accepted, 12},
        {"100 primes please", EntryOutcome::Accepted, 100},
        {"1 0 0", EntryOutcome::Accepted, 100},
        {"1e3", EntryOutcome::Accepted, 1000},
        {"1D3", EntryOutcome::Accepted, 1000},
        {"1e99999999999", EntryOutcome::Accepted, kInf},
        {"-1e99999999999", EntryOutcome::RefusedInvalid, -kInf},
        {"abc", EntryOutcome::RefusedInvalid, 0},
        {"nan", EntryOutcome::RefusedInvalid, 0},
        {"inf", EntryOutcome::RefusedInvalid, 0},
        {"0x10", EntryOutcome::RefusedInvalid, 0},
        {kArabicIndic12, EntryOutcome::RefusedInvalid, 0},
        {kFullWidth12, EntryOutcome::RefusedInvalid, 0},
    };
    ExpectDecisions(ApplyGenerateRules, std::begin(cases), std::end(cases));
}

TEST(EntryRules, HandleAHundredThousandDigits) {
    const std::string digits(100'000, '9');
    EXPECT_TRUE(IsNumericText(digits));
    EXPECT_EQ(ApplyCheckRules(digits).outcome, EntryOutcome::Accepted);
    EXPECT_EQ(ApplyCheckRules(digits).value, kInf);
    EXPECT_EQ(ApplyGenerateRules(digits).outcome, EntryOutcome::Accepted);
    const std::string withLetter = digits + "x";
    EXPECT_EQ(ApplyCheckRules(withLetter).outcome, EntryOutcome::RefusedInvalid);
    EXPECT_EQ(ApplyGenerateRules(withLetter).value, kInf);
}

// Every control character, inside a number and in front of it. Tab and line feed vanish from
// both commands' readings; carriage return is a blank to the check command only, for its
// numeric test and its reading alike, while the generate command's reading stops at it.
TEST(EntryRules, HandleEveryControlCharacter) {
    for (int code = 0; code < 0x20; ++code) {
        const char c = static_cast<char>(code);
        const bool removedByReading = c == '\t' || c == '\n';
        const bool blank = removedByReading || c == '\r';

        const std::string inside = std::string("7") + c + "1";
        SCOPED_TRACE(Shown(inside));
        EXPECT_EQ(ApplyCheckRules(inside).outcome, EntryOutcome::RefusedInvalid);
        EXPECT_EQ(ApplyCheckRules(inside).value, blank ? 71 : 7);
        EXPECT_EQ(ApplyGenerateRules(inside).outcome, EntryOutcome::Accepted);
        EXPECT_EQ(ApplyGenerateRules(inside).value, removedByReading ? 71 : 7);

        const std::string before = std::string(1, c) + "7";
        const EntryDecision check = ApplyCheckRules(before);
        EXPECT_EQ(check.outcome, blank ? EntryOutcome::Accepted : EntryOutcome::RefusedInvalid);
        EXPECT_EQ(check.value, blank ? 7 : 0);
        EXPECT_EQ(ApplyGenerateRules(before).outcome,
                  removedByReading ? EntryOutcome::Accepted : EntryOutcome::RefusedInvalid);
    }
    EXPECT_EQ(ApplyCheckRules("7\x7F").outcome, EntryOutcome::RefusedInvalid);
}

} // namespace
} // namespace zintrova::test
