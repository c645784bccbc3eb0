#include "arithmetic/verdict/primality.hpp"
#include "arithmetic/verdict/probable_prime.hpp"
#include "arithmetic/verdict/squaring_helper.hpp"
#include "tests/support/powers.hpp"
#ifndef _WIN32
#include "tests/support/without_threads.hpp"
#endif

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <gmpxx.h>
#include <gtest/gtest.h>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>
#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>
#endif

namespace zintrova::test {
namespace {

using namespace std::chrono_literals;

// The first odd number from n on with no prime factor below 1000, so that the small-prime
// division leaves it to the tests.
mpz_class NoFactorBelow1000From(mpz_class n) {
    mpz_class primorial;
    mpz_primorial_ui(primorial.get_mpz_t(), 1000);
    for (n |= 1; mpz_class(gcd(n, primorial)) != 1; n += 2) {
    }
    return n;
}

bool GmpSaysPrime(const mpz_class& n) {
    // 24 rounds: Baillie-PSW and nothing more, the same kind of test.
    return mpz_probab_prime_p(n.get_mpz_t(), 24) != 0;
}

TestOutcome RunAlone(TestOutcome (*test)(Modulus&, WorkMeter&), const mpz_class& n) {
    WorkMeter meter({}, {}, 1);
    Modulus modulus(n);
    return test(modulus, meter);
}

TestOutcome Lucas(Modulus& modulus, WorkMeter& meter) {
    return IsExtraStrongLucasProbablePrime(modulus, meter);
}

// The Lucas test with a second thread taking one of the two squarings of every step.
TestOutcome LucasHelped(const mpz_class& n) {
    WorkMeter meter({}, {}, 1);
    Modulus modulus(n);
    Modulus own(n);
    SquaringHelper helper;
    std::thread side([&] { helper.Serve(own); });
    while (!helper.Serving()) {
        std::this_thread::yield();
    }
    const TestOutcome outcome = IsExtraStrongLucasProbablePrime(modulus, meter, &helper);
    helper.Leave();
    side.join();
    return outcome;
}

struct Case {
    mpz_class n;
    TestOutcome outcome;
    const char* what;
};

TEST(StrongProbablePrimeBase2, PassesPrimesAndStrongPseudoprimesOnly) {
    const Case cases[] = {
        {1000003, TestOutcome::ProbablePrime, "prime"},
        {PowerOfTwoPlus(64, -59), TestOutcome::ProbablePrime, "2^64-59, prime"},
        {PowerOfTwoPlus(521, -1), TestOutcome::ProbablePrime, "2^521-1, prime"},
        {PowerOfTenPlus(100, 267), TestOutcome::ProbablePrime, "10^100+267, prime"},
        {2047, TestOutcome::ProbablePrime, "23 x 89, the smallest strong pseudoprime to base 2"},
        {3277, TestOutcome::ProbablePrime, "29 x 113, strong pseudoprime to base 2"},
        {4033, TestOutcome::ProbablePrime, "37 x 109, strong pseudoprime to base 2"},
        {4681, TestOutcome::ProbablePrime, "31 x 151, strong pseudoprime to base 2"},
        {8321, TestOutcome::ProbablePrime, "53 x 157, strong pseudoprime to base 2"},
        {15841, TestOutcome::ProbablePrime, "Carmichael number, strong pseudoprime to base 2"},
        {PowerOfTwoPlus(64, 1), TestOutcome::ProbablePrime, "2^64+1, a composite Fermat number"},
        {PowerOfTwoPlus(128, 1), TestOutcome::ProbablePrime, "2^128+1, a composite Fermat number"},
        {PowerOfTwoPlus(67, -1), TestOutcome::ProbablePrime, "2^67-1, composite, prime exponent"},
        {PowerOfTwoPlus(1999, -1), TestOutcome::ProbablePrime,
         "2^1999-1, composite, prime exponent"},
        {PowerOfTwoPlus(2048, 1), TestOutcome::ProbablePrime,
         "2^2048+1, a composite Fermat number"},
        {PowerOfTenPlus(700, 7), TestOutcome::ProbablePrime, "10^700+7, prime"},
        {PowerOfTenPlus(700, 9), TestOutcome::Composite, "10^700+9"},
        {561, TestOutcome::Composite, "Carmichael number, Fermat pseudoprime only"},
        {1105, TestOutcome::Composite, "Carmichael number"},
        {8911, TestOutcome::Composite, "Carmichael number"},
        {341, TestOutcome::Composite, "Fermat pseudoprime to base 2, not a strong one"},
        {5459, TestOutcome::Composite, "strong Lucas pseudoprime"},
        {5777, TestOutcome::Composite, "extra strong Lucas pseudoprime"},
        {PowerOfTwoPlus(89, -1) * PowerOfTwoPlus(107, -1), TestOutcome::Composite,
         "product of two Mersenne primes"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunAlone(IsStrongProbablePrimeBase2, c.n), c.outcome) << c.what;
    }
}

TEST(ExtraStrongLucasProbablePrime, PassesPrimesAndExtraStrongLucasPseudoprimesOnly) {
    const Case cases[] = {
        {1000003, TestOutcome::ProbablePrime, "prime"},
        {PowerOfTwoPlus(64, -59), TestOutcome::ProbablePrime, "2^64-59, prime"},
        {PowerOfTwoPlus(89, -1), TestOutcome::ProbablePrime, "2^89-1, prime"},
        {PowerOfTwoPlus(607, -1), TestOutcome::ProbablePrime, "2^607-1, prime"},
        {PowerOfTenPlus(100, 267), TestOutcome::ProbablePrime, "10^100+267, prime"},
        {989, TestOutcome::ProbablePrime, "23 x 43, the smallest extra strong Lucas pseudoprime"},
        {3239, TestOutcome::ProbablePrime, "extra strong Lucas pseudoprime"},
        {5777, TestOutcome::ProbablePrime, "extra strong Lucas pseudoprime"},
        {10877, TestOutcome::ProbablePrime, "extra strong Lucas pseudoprime"},
        {27971, TestOutcome::ProbablePrime, "extra strong Lucas pseudoprime"},
        // V(d) = +/-2 without U(d) = 0: caught only by the test of U.
        {10469, TestOutcome::Composite, "almost extra strong Lucas pseudoprime only"},
        // Strong Lucas pseudoprimes for Selfridge's parameters, not for these.
        {5459, TestOutcome::Composite, "strong Lucas pseudoprime"},
        {16109, TestOutcome::Composite, "strong Lucas pseudoprime"},
        {18971, TestOutcome::Composite, "strong Lucas pseudoprime"},
        {22499, TestOutcome::Composite, "strong Lucas pseudoprime"},
        {323, TestOutcome::Composite, "Lucas pseudoprime"},
        {2047, TestOutcome::Composite, "strong pseudoprime to base 2"},
        {PowerOfTwoPlus(64, 1), TestOutcome::Composite, "2^64+1, strong pseudoprime to base 2"},
        {PowerOfTwoPlus(128, 1), TestOutcome::Composite, "2^128+1, strong pseudoprime to base 2"},
        {PowerOfTwoPlus(67, -1), TestOutcome::Composite, "2^67-1, strong pseudoprime to base 2"},
        {PowerOfTwoPlus(101, -1), TestOutcome::Composite, "2^101-1, strong pseudoprime to base 2"},
        {PowerOfTwoPlus(1999, -1), TestOutcome::Composite,
         "2^1999-1, strong pseudoprime to base 2"},
        {PowerOfTwoPlus(2048, 1), TestOutcome::Composite, "2^2048+1, strong pseudoprime to base 2"},
        {PowerOfTenPlus(700, 7), TestOutcome::ProbablePrime, "10^700+7, prime"},
        // (P - 2)(P + 2) shares a factor with n for P = 3, 4 or 5.
        {5, TestOutcome::ProbablePrime, "5 = P + 2 for P = 3"},
        {7, TestOutcome::ProbablePrime, "7 = P + 2 for P = 5"},
        {35, TestOutcome::Composite, "5 x 7"},
        // A square has no P with Jacobi(P^2 - 4, n) = -1; some meet a shared factor early.
        {9, TestOutcome::Composite, "3^2"},
        {225, TestOutcome::Composite, "15^2"},
        {2047 * 2047, TestOutcome::Composite, "2047^2, square of a strong pseudoprime to base 2"},
        {mpz_class(1000003) * 1000003, TestOutcome::Composite, "1000003^2, square of a prime"},
        {PowerOfTwoPlus(89, -1) * PowerOfTwoPlus(89, -1), TestOutcome::Composite,
         "(2^89-1)^2, square of a prime"},
        {PowerOfTenPlus(100, 267) * PowerOfTenPlus(100, 267), TestOutcome::Composite,
         "(10^100+267)^2, square of a prime"},
        {PowerOfTwoPlus(64, 1) * PowerOfTwoPlus(64, 1), TestOutcome::Composite,
         "(2^64+1)^2, square of a composite"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunAlone(Lucas, c.n), c.outcome) << c.what;
        EXPECT_EQ(LucasHelped(c.n), c.outcome) << c.what << ", helped";
    }
}

// Every kind of number, each compared with GMP's own Baillie-PSW: primes, products of two
// primes of equal size, the composites most likely to pass a base-2 test (q = 2p - 1), squares
// and random odd numbers, from just above 2^64 to a few hundred digits.
TEST(BailliePsw, AgreesWithGmp) {
    std::mt19937_64 random(11);
    gmp_randclass gmpRandom(gmp_randinit_default);
    gmpRandom.seed(11);
    std::vector<mpz_class> numbers;
    for (const unsigned long bits : {65UL, 66UL, 96UL, 127UL, 128UL, 129UL, 200UL, 700UL}) {
        for (int i = 0; i < 40; ++i) {
            mpz_class p = gmpRandom.get_z_bits(bits / 2) | 1;
            mpz_nextprime(p.get_mpz_t(), p.get_mpz_t());
            mpz_class q = gmpRandom.get_z_bits(bits - bits / 2);
            mpz_nextprime(q.get_mpz_t(), q.get_mpz_t());
            const mpz_class prime = mpz_class(gmpRandom.get_z_bits(bits)) | 1;
            mpz_class nextPrime;
            mpz_nextprime(nextPrime.get_mpz_t(), prime.get_mpz_t());
            numbers.insert(numbers.end(),
                           {p * q, p * (2 * p - 1), q * q, prime, nextPrime, nextPrime * nextPrime,
                            PowerOfTwoPlus(bits, 1 - 2 * i), PowerOfTwoPlus(bits, 2 * i + 1)});
        }
    }
    int mismatches = 0;
    for (const mpz_class& n : numbers) {
        const bool ours = IsBailliePswProbablePrime(n, {}, {}) == TestOutcome::ProbablePrime;
        if (ours != GmpSaysPrime(n)) {
            ADD_FAILURE() << n.get_str() << ": ours says " << ours;
            ASSERT_LT(++mismatches, 10);
        }
    }
}

// 20,000 digits, no factor below 1000: a full test would take a minute.
std::string LongCandidateText() {
    return NoFactorBelow1000From(PowerOfTenPlus(19'999, 1)).get_str();
}

// Another thread asks for the stop once the check has reported its first progress, which waits
// for that: the check then ends at its next step, with no report after the first.
TEST(JudgeLongNumber, StopsALongCheckPromptlyFromAnotherThread) {
    const std::string text = LongCandidateText();
    ASSERT_LE(text.size(), kMaxCheckDigits);
    std::stop_source stopper;
    std::mutex mutex;
    std::condition_variable changed;
    bool reported = false;
    std::jthread stopOnReport([&] {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return reported; });
        stopper.request_stop();
    });
    int reports = 0;
    const Verdict verdict = JudgeNumber(text, stopper.get_token(), [&](double) {
        ++reports;
        {
            std::lock_guard lock(mutex);
            reported = true;
        }
        changed.notify_one();
        const auto limit = std::chrono::steady_clock::now() + 120s;
        while (!stopper.stop_requested() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(1ms);
    });
    ASSERT_TRUE(stopper.stop_requested()) << "the other thread asked for no stop in two minutes";
    EXPECT_EQ(verdict, Verdict::Stopped);
    EXPECT_EQ(reports, 1);
}

TEST(JudgeLongNumber, ReportsNothingMoreOnceStopped) {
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
    const Verdict verdict = JudgeNumber(LongCandidateText(), stopper.get_token(), [&](double f) {
        reports.push_back(f);
        stopper.request_stop();
    });
    EXPECT_EQ(verdict, Verdict::Stopped);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_LT(reports[0], 0.1);
}

// Long numbers run the two tests side by side: whichever finds a composite decides, and the
// verdict agrees with GMP's whichever of the two it is.
TEST(BailliePsw, DecidesLongNumbersByEitherTest) {
    const mpz_class product = NoFactorBelow1000From(PowerOfTenPlus(700, 0)) *
                              NoFactorBelow1000From(PowerOfTenPlus(800, 0));
    const Case cases[] = {
        {PowerOfTwoPlus(4423, -1), TestOutcome::ProbablePrime, "2^4423-1, prime"},
        {PowerOfTenPlus(3999, 4771), TestOutcome::ProbablePrime, "10^3999+4771, prime"},
        {PowerOfTwoPlus(4447, -1), TestOutcome::Composite, "2^4447-1, passes the base-2 test"},
        {PowerOfTwoPlus(2203, -1) * PowerOfTwoPlus(2281, -1), TestOutcome::Composite,
         "(2^2203-1)(2^2281-1), passes the base-2 test"},
        {product, TestOutcome::Composite, "a product of numbers of 701 and 801 digits"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsBailliePswProbablePrime(c.n, {}, {}), c.outcome) << c.what;
        EXPECT_EQ(GmpSaysPrime(c.n), c.outcome == TestOutcome::ProbablePrime) << c.what;
    }
}

#ifndef _WIN32
// Where the system starts no second thread, a long number is still decided, on one.
TEST(BailliePsw, DecidesLongNumbersWhereNoThreadStarts) {
    const int status = ExitStatusWithoutThreads([] {
        const bool right =
            IsBailliePswProbablePrime(PowerOfTwoPlus(2203, -1), {}, {}) ==
                TestOutcome::ProbablePrime &&
            IsBailliePswProbablePrime(PowerOfTwoPlus(4447, -1), {}, {}) == TestOutcome::Composite;
        return right ? 0 : 1;
    });
    if (status == -1)
        GTEST_SKIP() << "no child process without threads can be made here";
    EXPECT_EQ(status, 0) << "1: a wrong verdict; 91: an exception escaped; above 128: a signal";
}
#endif

// The threads this process has now.
std::size_t ThreadsOfThisProcess() {
#ifdef _WIN32
    std::size_t threads = 0;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        threads += entry.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snapshot);
    return threads;
#else
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
#endif
}

// A composite that fails the base-2 test, the shorter one, ends the Lucas test beside it. The
// Lucas test's first report holds it until the base-2 test's thread has ended, however the two
// threads are scheduled: from there on the Lucas test reports nothing more before the verdict.
TEST(BailliePsw, ACompositeFoundByOneTestStopsTheOther) {
    std::vector<double> reports;
    const mpz_class product = NoFactorBelow1000From(PowerOfTenPlus(1500, 0)) *
                              NoFactorBelow1000From(PowerOfTenPlus(1501, 0));
    // A thread started and ended first, so that any helper thread the runtime starts with the
    // first one (a sanitizer's) is there already.
    std::thread([] {}).join();
    const std::size_t before = ThreadsOfThisProcess();
    bool sideEnded = true;
    EXPECT_EQ(IsBailliePswProbablePrime(product, {},
                                        [&](double f) {
                                            if (reports.empty()) {
                                                const auto limit =
                                                    std::chrono::steady_clock::now() + 120s;
                                                while (ThreadsOfThisProcess() > before &&
                                                       std::chrono::steady_clock::now() < limit)
                                                    std::this_thread::sleep_for(1ms);
                                                sideEnded = ThreadsOfThisProcess() <= before;
                                            }
                                            reports.push_back(f);
                                        }),
              TestOutcome::Composite);
    ASSERT_TRUE(sideEnded) << "the base-2 test's thread still ran after two minutes";
    // Only the first report and the end: the Lucas test ran on no further than its next step.
    ASSERT_LE(reports.size(), 2u);
    EXPECT_EQ(reports.back(), 1.0);
}

TEST(JudgeLongNumber, ReportsProgressThatOnlyGrowsAndEndsAtOne) {
    const struct {
        std::string text;
        Verdict verdict;
    } cases[] = {
        {PowerOfTenPlus(2999, 13).get_str(), Verdict::NotPrime}, // fails the base-2 test
        {PowerOfTwoPlus(19937, -1).get_str(), Verdict::Prime},   // folded
        {PowerOfTenPlus(3999, 4771).get_str(), Verdict::Prime},  // Barrett's method
    };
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
} // namespace zintrova::test
