#include "arithmetic/number_entry.hpp"
#include "arithmetic/verdict/primality.hpp"
#include "tests/support/shown_text.hpp"
#include "tests/support/trial_division.hpp"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace zintrova {

// Beside Verdict, so that GoogleTest finds it for the messages.
std::ostream& operator<<(std::ostream& out, Verdict verdict) {
    switch (verdict) {
    case Verdict::Prime:
        return out << "Prime";
    case Verdict::NotPrime:
        return out << "NotPrime";
    case Verdict::TooLong:
        return out << "TooLong";
    case Verdict::Stopped:
        return out << "Stopped";
    }
    return out << "Verdict(" << static_cast<int>(verdict) << ")";
}

} // namespace zintrova

namespace zintrova::test {
namespace {

Verdict WalkVerdict(double n) {
    return IsPrimeByTrialDivision(n) ? Verdict::Prime : Verdict::NotPrime;
}

TEST(JudgeNumber, AgreesWithTheWalkOnEveryWholeNumberBelow100000) {
    int mismatches = 0;
    for (int n = 0; n < 100'000; ++n) {
        const std::string digits = std::to_string(n);
        const Verdict walk = WalkVerdict(n);
        // The same whole number written plainly, with a fraction part and with an exponent.
        for (const std::string& text : {digits, digits + ".0", digits + "0e-1"}) {
            if (JudgeNumber(text) != walk) {
                ADD_FAILURE() << Shown(text) << " judged " << JudgeNumber(text) << ", walk says "
                              << walk;
                ++mismatches;
            }
        }
        const std::string negative = "-" + digits;
        if (JudgeNumber(negative) != WalkVerdict(-n)) {
            ADD_FAILURE() << Shown(negative) << " judged " << JudgeNumber(negative);
            ++mismatches;
        }
        ASSERT_LT(mismatches, 10) << "giving up after ten mismatches";
    }
}

// The walk calls every fraction of 2 or more prime; a prime is a whole number, so the verdict
// does not. A whole number written with a fraction or an exponent stays that whole number.
TEST(JudgeNumber, CallsNoFractionPrime) {
    const struct {
        const char* text;
        Verdict walk;
        Verdict mended;
    } cases[] = {
        {"7.5", Verdict::Prime, Verdict::NotPrime},
        {"2.5", Verdict::Prime, Verdict::NotPrime},
        {"10.5", Verdict::Prime, Verdict::NotPrime},
        {"2.000001", Verdict::Prime, Verdict::NotPrime},
        {"97.5e-1", Verdict::Prime, Verdict::NotPrime},
        // The double rounds the fraction away; the exact value keeps it.
        {"7.00000000000000000001", Verdict::Prime, Verdict::NotPrime},
        {"1.5", Verdict::NotPrime, Verdict::NotPrime},
        {"0.5", Verdict::NotPrime, Verdict::NotPrime},
        {"-7.5", Verdict::NotPrime, Verdict::NotPrime},
        {"7.0", Verdict::Prime, Verdict::Prime},
        {"0.7e1", Verdict::Prime, Verdict::Prime},
        {"70e-1", Verdict::Prime, Verdict::Prime},
        {"2.0", Verdict::Prime, Verdict::Prime},
        {"9.7e1", Verdict::Prime, Verdict::Prime},
        {"4.0", Verdict::NotPrime, Verdict::NotPrime},
        {"49.000", Verdict::NotPrime, Verdict::NotPrime},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(ApplyCheckRules(c.text).outcome, EntryOutcome::Accepted) << c.text;
        EXPECT_EQ(WalkVerdict(ReadNumber(c.text)), c.walk) << c.text;
        EXPECT_EQ(JudgeNumber(c.text), c.mended) << c.text;
    }
}

// Above 2^53 a double cannot hold every whole number: the walk would judge a neighbour.
TEST(JudgeNumber, JudgesTheTypedNumberNotItsNearestDouble) {
    const struct {
        const char* text;
        double nearestDouble;
    } cases[] = {
        {"9007199254740997", 9007199254740996.0},       // prime; its double is 2^53 + 4
        {"2305843009213693951", 2305843009213693952.0}, // 2^61 - 1, prime; its double is 2^61
    };
    for (const auto& c : cases) {
        const double n = ReadNumber(c.text);
        EXPECT_EQ(n, c.nearestDouble) << c.text;
        EXPECT_TRUE(IsWholeQuotient(n, 2)) << c.text << ": the walk would stop at 2";
        EXPECT_EQ(JudgeNumber(c.text), Verdict::Prime) << c.text;
    }
}

TEST(JudgeNumber, MatchesPublishedPrimesAndPseudoprimes) {
    const struct {
        const char* text;
        Verdict verdict;
        const char* what;
    } cases[] = {
        {"2305843009213693951", Verdict::Prime, "2^61-1, Mersenne prime"},
        {"618970019642690137449562111", Verdict::Prime, "2^89-1, Mersenne prime"},
        {"170141183460469231731687303715884105727", Verdict::Prime, "2^127-1, Mersenne prime"},
        {"6864797660130609714981900799081393217269435300143305409394463459185543183397656052122"
         "559640661454554977296311391480858037121987999716643812574028291115057151",
         Verdict::Prime, "2^521-1, Mersenne prime"},
        {"147573952589676412927", Verdict::NotPrime, "2^67-1 = 193707721 x 761838257287"},
        {"2047", Verdict::NotPrime, "strong pseudoprime to base 2"},
        {"1373653", Verdict::NotPrime, "strong pseudoprime to bases 2, 3"},
        {"25326001", Verdict::NotPrime, "strong pseudoprime to bases 2, 3, 5"},
        {"3215031751", Verdict::NotPrime, "strong pseudoprime to bases 2, 3, 5, 7"},
        {"2152302898747", Verdict::NotPrime, "strong pseudoprime to bases 2 to 11"},
        {"3474749660383", Verdict::NotPrime, "strong pseudoprime to bases 2 to 13"},
        {"341550071728321", Verdict::NotPrime, "strong pseudoprime to bases 2 to 17"},
        {"3825123056546413051", Verdict::NotPrime, "strong pseudoprime to bases 2 to 23"},
        {"561", Verdict::NotPrime, "Carmichael number 3 x 11 x 17"},
        {"1105", Verdict::NotPrime, "Carmichael number"},
        {"1729", Verdict::NotPrime, "Carmichael number"},
        {"18446744073709551557", Verdict::Prime, "2^64-59, largest prime below 2^64"},
        {"18446744073709551615", Verdict::NotPrime, "2^64-1"},
        {"18446744073709551629", Verdict::Prime, "2^64+13, smallest prime above 2^64"},
        {"9007199254740993", Verdict::NotPrime, "2^53+1 = 3 x 107 x 28059810762433"},
        {"9007199254740997", Verdict::Prime, "2^53+5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JudgeNumber(c.text), c.verdict) << c.what;
    }
}

// Blanks the check command accepts around a number, carriage returns among them, never change
// its verdict: "\r\n 13 " is how a line copied out of a CRLF list begins and ends.
TEST(JudgeNumber, IgnoresTheBlanksAroundAnAcceptedNumber) {
    const struct {
        const char* text;
        Verdict verdict;
    } cases[] = {
        {"\r17", Verdict::Prime},
        {"\r13\r", Verdict::Prime},
        {"\r\n 13 ", Verdict::Prime},
        {"\t\r\n97\r\n", Verdict::Prime},
        {"\r\n 15 \r\n", Verdict::NotPrime},
        {"\r2305843009213693951\r", Verdict::Prime},
        {"\r-13", Verdict::NotPrime},
        {"\r1.3e1\r", Verdict::Prime},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(ApplyCheckRules(c.text).outcome, EntryOutcome::Accepted) << Shown(c.text);
        EXPECT_EQ(JudgeNumber(c.text), c.verdict) << Shown(c.text);
    }
}

TEST(JudgeNumber, RefusesOnlyLongNumbersItWouldHaveToTest) {
    const std::string zeros(100'000, '0');
    const std::string capZeros(kMaxCheckDigits - 2, '0');
    const struct {
        std::string text;
        Verdict verdict;
    } cases[] = {
        {"1" + capZeros + "2", Verdict::NotPrime}, // the longest length that is still tested
        {"1" + capZeros + "01", Verdict::TooLong},
        {std::string(100'000, '1'), Verdict::TooLong},
        // Multiples of 10, zero, negatives and fractions need no test at any length.
        {"1" + capZeros + "00", Verdict::NotPrime},
        {"1e99999999999", Verdict::NotPrime},
        {"7e" + std::string(100'000, '9'), Verdict::NotPrime},
        {"-" + std::string(100'000, '1'), Verdict::NotPrime},
        {"0." + zeros + "7", Verdict::NotPrime},
        {"1" + zeros + "1e-1", Verdict::NotPrime},
        {"1e-99999999999", Verdict::NotPrime},
        {zeros, Verdict::NotPrime},
        // Zeros that do not change the value do not count toward the length.
        {zeros + "7", Verdict::Prime},
        {"7." + zeros, Verdict::Prime},
        {"7" + zeros + "e-100000", Verdict::Prime},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JudgeNumber(c.text), c.verdict) << Shown(c.text);
    }
}

} // namespace
} // namespace zintrova::test
