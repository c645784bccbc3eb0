/*
 * Pins down a Baillie-PSW primality check from its parts upwards: the base-2 and the Lucas test
 * each alone against tables of known numbers, the two combined against GMP, the reduction modulo n
 * beneath them against plain division, and finally the verdict on a decimal text. The tables
 * matter because each half has composites it wrongly passes, and a row records that as the right
 * outcome for that half. The last tests feed JudgeNumber numbers of thousands of digits, long
 * enough to watch how it stops and reports progress.
 */
#include "arithmetic/primality.hpp"
#include "arithmetic/probable_prime.hpp"

#include <algorithm>
#include <chrono>
#include <gmpxx.h>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace zintrova {
namespace {

using namespace std::chrono_literals;

// The offset is signed, so one helper builds numbers on both sides of the power: exponent 64 gives
// 2^64 - 59 with offset -59 and 2^64 + 1 with offset 1.
mpz_class PowerOfTwoPlus(unsigned long exponent, long offset) {
    mpz_class n;
    mpz_ui_pow_ui(n.get_mpz_t(), 2, exponent);
    return n + offset;
}

// With a small positive offset the result has exponent + 1 digits: PowerOfTenPlus(2999, 13) has
// 3000.
mpz_class PowerOfTenPlus(unsigned long exponent, long offset) {
    mpz_class n;
    mpz_ui_pow_ui(n.get_mpz_t(), 10, exponent);
    return n + offset;
}

// GMP answers 2 for surely prime, 1 for probably prime and 0 for composite, so both non-zero
// answers count as prime.
bool GmpSaysPrime(const mpz_class& n) {
    // 24 rounds: Baillie-PSW and nothing more, the same kind of test.
    return mpz_probab_prime_p(n.get_mpz_t(), 24) != 0;
}

// Runs one half of the combined test without the other, which would otherwise hide its
// pseudoprimes. The Modulus is built anew for each call, so nothing carries over from one table
// row to the next.
Probably RunAlone(Probably (*test)(Modulus&, WorkMeter&), const mpz_class& n) {
    const ProgressFn none;
    WorkMeter meter({}, none, 1);
    Modulus modulus(n);
    return test(modulus, meter);
}

// The verdict is what the single test has to say, not the truth about n: 2047 is composite, yet
// its row reads Prime for the base-2 test and Composite for the Lucas test.
struct Case {
    mpz_class n;
    Probably verdict;
    const char* what;
};

// 2047 passes because 2^11 = 2048 leaves 1, so 2^1023 = (2^11)^93 does too. 341 shows the strong
// condition at work: 340 = 4 x 85 and 2^85 leaves 32, which is neither 1 nor -1, though its square
// 1024 leaves 1. A plain Fermat test would let 341 through.
TEST(StrongProbablePrimeBase2, PassesPrimesAndStrongPseudoprimesOnly) {
    const Case cases[] = {
        {1000003, Probably::Prime, "prime"},
        {PowerOfTwoPlus(64, -59), Probably::Prime, "2^64-59, prime"},
        {PowerOfTwoPlus(521, -1), Probably::Prime, "2^521-1, prime"},
        {PowerOfTenPlus(100, 267), Probably::Prime, "10^100+267, prime"},
        {2047, Probably::Prime, "23 x 89, the smallest strong pseudoprime to base 2"},
        {3277, Probably::Prime, "29 x 113, strong pseudoprime to base 2"},
        {4033, Probably::Prime, "37 x 109, strong pseudoprime to base 2"},
        {4681, Probably::Prime, "31 x 151, strong pseudoprime to base 2"},
        {8321, Probably::Prime, "53 x 157, strong pseudoprime to base 2"},
        {15841, Probably::Prime, "Carmichael number, strong pseudoprime to base 2"},
        {PowerOfTwoPlus(64, 1), Probably::Prime, "2^64+1, a composite Fermat number"},
        {PowerOfTwoPlus(128, 1), Probably::Prime, "2^128+1, a composite Fermat number"},
        {PowerOfTwoPlus(67, -1), Probably::Prime, "2^67-1, composite, prime exponent"},
        {PowerOfTwoPlus(1999, -1), Probably::Prime, "2^1999-1, composite, prime exponent"},
        {PowerOfTwoPlus(2048, 1), Probably::Prime, "2^2048+1, a composite Fermat number"},
        {PowerOfTenPlus(700, 7), Probably::Prime, "10^700+7, prime"},
        {PowerOfTenPlus(700, 9), Probably::Composite, "10^700+9"},
        {561, Probably::Composite, "Carmichael number, Fermat pseudoprime only"},
        {1105, Probably::Composite, "Carmichael number"},
        {8911, Probably::Composite, "Carmichael number"},
        {341, Probably::Composite, "Fermat pseudoprime to base 2, not a strong one"},
        {5459, Probably::Composite, "strong Lucas pseudoprime"},
        {5777, Probably::Composite, "extra strong Lucas pseudoprime"},
        {PowerOfTwoPlus(89, -1) * PowerOfTwoPlus(107, -1), Probably::Composite,
         "product of two Mersenne primes"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunAlone(IsStrongProbablePrimeBase2, c.n), c.verdict) << c.what;
    }
}

// The base-2 pseudoprimes from the table above come back here and must fail, while 5777 passes
// here and fails there; the combined test rests on that lack of overlap. In the last rows P = 3
// gives (P - 2)(P + 2) = 5: for n = 5 the shared factor is n itself and proves nothing, for n = 35
// it is a proper factor and proves n composite.
TEST(ExtraStrongLucasProbablePrime, PassesPrimesAndExtraStrongLucasPseudoprimesOnly) {
    const Case cases[] = {
        {1000003, Probably::Prime, "prime"},
        {PowerOfTwoPlus(64, -59), Probably::Prime, "2^64-59, prime"},
        {PowerOfTwoPlus(89, -1), Probably::Prime, "2^89-1, prime"},
        {PowerOfTwoPlus(607, -1), Probably::Prime, "2^607-1, prime"},
        {PowerOfTenPlus(100, 267), Probably::Prime, "10^100+267, prime"},
        {989, Probably::Prime, "23 x 43, the smallest extra strong Lucas pseudoprime"},
        {3239, Probably::Prime, "extra strong Lucas pseudoprime"},
        {5777, Probably::Prime, "extra strong Lucas pseudoprime"},
        {10877, Probably::Prime, "extra strong Lucas pseudoprime"},
        {27971, Probably::Prime, "extra strong Lucas pseudoprime"},
        // V(d) = +/-2 without U(d) = 0: caught only by the test of U.
        {10469, Probably::Composite, "almost extra strong Lucas pseudoprime only"},
        // Strong Lucas pseudoprimes for Selfridge's parameters, not for these.
        {5459, Probably::Composite, "strong Lucas pseudoprime"},
        {16109, Probably::Composite, "strong Lucas pseudoprime"},
        {18971, Probably::Composite, "strong Lucas pseudoprime"},
        {22499, Probably::Composite, "strong Lucas pseudoprime"},
        {323, Probably::Composite, "Lucas pseudoprime"},
        {2047, Probably::Composite, "strong pseudoprime to base 2"},
        {PowerOfTwoPlus(64, 1), Probably::Composite, "2^64+1, strong pseudoprime to base 2"},
        {PowerOfTwoPlus(128, 1), Probably::Composite, "2^128+1, strong pseudoprime to base 2"},
        {PowerOfTwoPlus(67, -1), Probably::Composite, "2^67-1, strong pseudoprime to base 2"},
        {PowerOfTwoPlus(101, -1), Probably::Composite, "2^101-1, strong pseudoprime to base 2"},
        {PowerOfTwoPlus(1999, -1), Probably::Composite, "2^1999-1, strong pseudoprime to base 2"},
        {PowerOfTwoPlus(2048, 1), Probably::Composite, "2^2048+1, strong pseudoprime to base 2"},
        {PowerOfTenPlus(700, 7), Probably::Prime, "10^700+7, prime"},
        // (P - 2)(P + 2) shares a factor with n for P = 3, 4 or 5.
        {5, Probably::Prime, "5 = P + 2 for P = 3"},
        {7, Probably::Prime, "7 = P + 2 for P = 5"},
        {35, Probably::Composite, "5 x 7"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunAlone(IsExtraStrongLucasProbablePrime, c.n), c.verdict) << c.what;
    }
}

// Every kind of number, each compared with GMP's own Baillie-PSW: primes, products of two
// primes of equal size, the composites most likely to pass a base-2 test (q = 2p - 1), squares
// and random odd numbers, from just above 2^64 to a few hundred digits.
TEST(BailliePsw, AgreesWithGmp) {
    std::mt19937_64 random(11);
    gmp_randclass gmpRandom(gmp_randinit_default);
    // The fixed seed makes GMP draw the same numbers on each run, so a mismatch can be reproduced.
    gmpRandom.seed(11);
    std::vector<mpz_class> numbers;
    for (const unsigned long bits : {65UL, 66UL, 96UL, 127UL, 128UL, 129UL, 200UL, 700UL}) {
        for (int i = 0; i < 40; ++i) {
            // bits / 2 and bits - bits / 2 split odd sizes too, 65 into 32 and 33. get_z_bits sets
            // an upper limit only, so a number may come out shorter.
            mpz_class p = gmpRandom.get_z_bits(bits / 2) | 1;
            mpz_nextprime(p.get_mpz_t(), p.get_mpz_t());
            mpz_class q = gmpRandom.get_z_bits(bits - bits / 2);
            mpz_nextprime(q.get_mpz_t(), q.get_mpz_t());
            // Merely a random odd number, usually composite; nextPrime below is the one GMP found
            // to be prime.
            const mpz_class prime = mpz_class(gmpRandom.get_z_bits(bits)) | 1;
            mpz_class nextPrime;
            mpz_nextprime(nextPrime.get_mpz_t(), prime.get_mpz_t());
            // Eight numbers a round, 2560 in all. The last two walk the odd offsets around the
            // power of two, from -77 to 79 over the 40 rounds.
            numbers.insert(numbers.end(),
                           {p * q, p * (2 * p - 1), q * q, prime, nextPrime, nextPrime * nextPrime,
                            PowerOfTwoPlus(bits, 1 - 2 * i), PowerOfTwoPlus(bits, 2 * i + 1)});
        }
    }
    // Each disagreement is reported with its number, and the tenth ends the test, so that a broken
    // check does not flood the log.
    int mismatches = 0;
    for (const mpz_class& n : numbers) {
        const bool ours = IsBailliePswProbablePrime(n, {}, {}) == Probably::Prime;
        if (ours != GmpSaysPrime(n)) {
            ADD_FAILURE() << n.get_str() << ": ours says " << ours;
            ASSERT_LT(++mismatches, 10);
        }
    }
}

TEST(Modulus, ReducesLikeDivisionForEveryShapeOfModulus) {
    // Modulo 2^k - c the power 2^k equals c, so high bits can be folded onto the low ones by
    // multiplying with c. The rows sit on both sides of the limits for that shortcut. The 2^32
    // offsets need a long of 64 bits.
    const mpz_class moduli[] = {
        PowerOfTwoPlus(127, -1), // too short to fold
        PowerOfTwoPlus(521, -1),
        PowerOfTwoPlus(4423, -1),
        PowerOfTwoPlus(256, -189),
        PowerOfTwoPlus(300, -((1L << 32) - 1)), // the largest c that is folded
        PowerOfTwoPlus(300, -(1L << 32)),       // the smallest that is not
        PowerOfTenPlus(401, 1),                 // divided
        PowerOfTenPlus(3999, 4771),             // long enough for Barrett's method
    };
    gmp_randclass random(gmp_randinit_default);
    random.seed(3);
    for (const mpz_class& n : moduli) {
        // One Modulus serves all the values of x, so anything a reduction left behind in it would
        // spoil a later one.
        Modulus modulus(n);
        const mpz_class below = -n;
        const mpz_class above = 4 * n * n;
        // The multiples of n and their neighbours are where a reduction is easily off by one n: n
        // * n - 1 must give n - 1, and n * n must give 0. The random values below run from -n to
        // 4n^2 - 1, so the upper end itself is tried only here.
        std::vector<mpz_class> xs = {below, 0, n - 1, n, n * n - 1, n * n, n * n + n, above};
        for (int i = 0; i < 200; ++i) {
            xs.push_back(mpz_class(random.get_z_range(above - below)) + below);
        }
        for (const mpz_class& x : xs) {
            mpz_class reduced = x;
            modulus.Reduce(reduced);
            mpz_class expected;
            // Rounding down keeps the remainder in 0 to n - 1 for negative x as well: x = -1 gives
            // n - 1, where the % of mpz_class would give -1.
            mpz_fdiv_r(expected.get_mpz_t(), x.get_mpz_t(), n.get_mpz_t());
            ASSERT_EQ(reduced, expected) << x.get_str() << " mod " << n.get_str();
        }
    }
}

// 20,000 digits, no factor below 1000: a full test would take a minute.
std::string LongCandidateText() {
    mpz_class n;
    mpz_ui_pow_ui(n.get_mpz_t(), 10, 19'999);
    mpz_class primorial;
    mpz_primorial_ui(primorial.get_mpz_t(), 1000);
    // One gcd with the product of all primes up to 1000 tests them together. Starting odd and
    // stepping by 2 skips the even numbers; the first try, 10^19999 + 1, is rejected because 11
    // divides it.
    for (n += 1; mpz_class(gcd(n, primorial)) != 1; n += 2) {
    }
    return n.get_str();
}

TEST(JudgeNumber, StopsALongCheckPromptlyFromAnotherThread) {
    const std::string text = LongCandidateText();
    ASSERT_LE(text.size(), kMaxCheckDigits);
    // Declared before the jthread, whose destructor joins, so it outlives the thread that holds a
    // reference to it.
    std::stop_source stopper;
    // Started after the candidate is built, so the search for it does not count; the 200 ms before
    // the stop request do.
    const auto start = std::chrono::steady_clock::now();
    std::jthread stopLater([&stopper] {
        std::this_thread::sleep_for(200ms);
        stopper.request_stop();
    });
    EXPECT_EQ(JudgeNumber(text, stopper.get_token()), Verdict::Stopped);
    // Generous: the whole test takes about a minute, a step well under a millisecond.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(JudgeNumber, ReportsNothingMoreOnceStopped) {
    // The first text is 2^64 - 59, a prime that fits in 64 bits. Even an answer that quick must
    // give way to a stop requested before the call.
    for (const std::string& text : {std::string("18446744073709551557"), LongCandidateText()}) {
        std::stop_source stopper;
        stopper.request_stop();
        int reports = 0;
        EXPECT_EQ(JudgeNumber(text, stopper.get_token(), [&](double) { ++reports; }),
                  Verdict::Stopped);
        EXPECT_EQ(reports, 0);
    }
    // A stop asked for from the first report ends the work before another.
    std::stop_source stopper;
    std::vector<double> reports;
    // The stop comes from inside the callback, on the way through the work itself. A closing
    // report of 1 after it would make the count 2 and fail the test.
    const Verdict verdict = JudgeNumber(LongCandidateText(), stopper.get_token(), [&](double f) {
        reports.push_back(f);
        stopper.request_stop();
    });
    EXPECT_EQ(verdict, Verdict::Stopped);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_LT(reports[0], 0.1);
}

TEST(JudgeNumber, ReportsProgressThatOnlyGrowsAndEndsAtOne) {
    const struct {
        std::string text;
        Verdict verdict;
    } cases[] = {
        {PowerOfTenPlus(2999, 13).get_str(), Verdict::NotPrime}, // fails the base-2 test
        {PowerOfTwoPlus(19937, -1).get_str(), Verdict::Prime},   // folded
        {PowerOfTenPlus(3999, 4771).get_str(), Verdict::Prime},  // Barrett's method
    };
    // The number that fails in the base-2 test must also end at exactly 1, though its work is cut
    // short. Equal neighbouring reports are accepted, since is_sorted only rejects a step back.
    for (const auto& c : cases) {
        std::vector<double> reports;
        EXPECT_EQ(JudgeNumber(c.text, {}, [&](double f) { reports.push_back(f); }), c.verdict);
        ASSERT_GE(reports.size(), 3u) << c.text.size() << " digits";
        EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
        EXPECT_GT(reports.front(), 0.0);
        EXPECT_EQ(reports.back(), 1.0);
    }
}

} // namespace
} // namespace zintrova
