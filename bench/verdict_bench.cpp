// Time per verdict for the numbers the fast test was built for, and the plain walk it
// replaces for contrast. Run: build/bench/verdict_bench [--benchmark_filter=...]
//
// With --median it reads lines "name<TAB>decimal digits" from standard input and prints, for
// each, "name<TAB>seconds": the median elapsed time of one verdict, timed in the same way as
// bench/compare_verdict.sh times gp, so that the two can be set side by side. Elapsed, not
// processor time: a long verdict runs on two threads, and the user waits for the slower one.

#include "arithmetic/verdict/primality.hpp"
#include "tests/support/trial_division.hpp"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <gmpxx.h>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace {

using zintrova::Verdict;

std::string MersenneText(unsigned exponent) {
    mpz_class n;
    mpz_ui_pow_ui(n.get_mpz_t(), 2, exponent);
    return mpz_class(n - 1).get_str();
}

// 10^3999 + 4771 is the smallest prime with 4000 digits: a modulus of no special form.
std::string GenericPrimeText() {
    return "1" + std::string(3995, '0') + "4771";
}

const char* Name(Verdict verdict) {
    switch (verdict) {
    case Verdict::Prime:
        return "prime";
    case Verdict::NotPrime:
        return "not prime";
    case Verdict::TooLong:
        return "too long";
    case Verdict::Stopped:
        return "stopped";
    }
    return "?";
}

void JudgeText(benchmark::State& state, const std::string& text) {
    Verdict verdict{};
    for (auto _ : state) {
        verdict = zintrova::JudgeNumber(text);
        benchmark::DoNotOptimize(verdict);
    }
    state.SetLabel(std::string(Name(verdict)) + ", " + std::to_string(text.size()) + " digits");
}

// Odd 64-bit numbers without a factor below 60, the ones that reach the base-2 and Lucas tests.
void JudgeRandom64(benchmark::State& state) {
    std::mt19937_64 random(7);
    std::vector<std::string> texts;
    while (texts.size() < 4096) {
        const std::uint64_t n = random() | (std::uint64_t{1} << 63) | 1;
        bool smallFactor = false;
        for (std::uint64_t p : {3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53, 59}) {
            smallFactor = smallFactor || n % p == 0;
        }
        if (!smallFactor) {
            texts.push_back(std::to_string(n));
        }
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zintrova::JudgeNumber(texts[i++ % texts.size()]));
    }
}

void Walk(benchmark::State& state, double n) {
    bool prime = false;
    for (auto _ : state) {
        prime = zintrova::test::IsPrimeByTrialDivision(n);
        benchmark::DoNotOptimize(prime);
    }
    state.SetLabel(prime ? "prime" : "not prime");
}

double ElapsedSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Each sample repeats the verdict until it has run for at least 50 ms, so the clock's
// resolution does not matter; the median of the samples is robust to a busy machine.
double MedianSecondsPerVerdict(const std::string& text, int samples) {
    const double start = ElapsedSeconds();
    benchmark::DoNotOptimize(zintrova::JudgeNumber(text));
    const double once = std::max(ElapsedSeconds() - start, 1e-9);
    const long repeats = std::max(1L, static_cast<long>(0.05 / once));
    std::vector<double> perVerdict;
    for (int sample = 0; sample < samples; ++sample) {
        const double begin = ElapsedSeconds();
        for (long i = 0; i < repeats; ++i) {
            benchmark::DoNotOptimize(zintrova::JudgeNumber(text));
        }
        perVerdict.push_back((ElapsedSeconds() - begin) / static_cast<double>(repeats));
    }
    std::nth_element(perVerdict.begin(), perVerdict.begin() + samples / 2, perVerdict.end());
    return perVerdict[samples / 2];
}

int PrintMedians(int samples) {
    std::string line;
    while (std::getline(std::cin, line)) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos) {
            std::cerr << "expected name<TAB>digits: " << line.substr(0, 40) << "\n";
            return 2;
        }
        const double seconds = MedianSecondsPerVerdict(line.substr(tab + 1), samples);
        std::cout << line.substr(0, tab) << '\t' << seconds << std::endl;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--median") {
        return PrintMedians(argc >= 3 ? std::max(1, std::atoi(argv[2])) : 5);
    }
    using benchmark::kMicrosecond;
    using benchmark::kMillisecond;
    const struct {
        const char* name;
        std::string text;
        benchmark::TimeUnit unit;
    } verdicts[] = {
        {"verdict/2^61-1", MersenneText(61), kMicrosecond},
        {"verdict/2^64-59", "18446744073709551557", kMicrosecond},
        {"verdict/3825123056546413051 (spsp)", "3825123056546413051", kMicrosecond},
        {"verdict/2^127-1", MersenneText(127), kMicrosecond},
        {"verdict/2^521-1", MersenneText(521), kMillisecond},
        {"verdict/2^2203-1", MersenneText(2203), kMillisecond},
        {"verdict/2^4423-1", MersenneText(4423), kMillisecond},
        {"verdict/10^3999+4771", GenericPrimeText(), kMillisecond},
        {"verdict/2^44497-1", MersenneText(44497), kMillisecond},
        {"verdict/10^20000+1 (too long)", "1" + std::string(zintrova::kMaxCheckDigits, '0') + "1",
         kMicrosecond},
    };
    for (const auto& v : verdicts) {
        benchmark::RegisterBenchmark(v.name, JudgeText, v.text)->Unit(v.unit);
    }
    // A composite Fermat number is a strong pseudoprime to base 2, so both tests run in full:
    // the work of a prime of its length, near the longest that is tested.
    mpz_class fermat16;
    mpz_ui_pow_ui(fermat16.get_mpz_t(), 2, 65536);
    benchmark::RegisterBenchmark("verdict/2^65536+1 (19,729 digits, spsp)", JudgeText,
                                 mpz_class(fermat16 + 1).get_str())
        ->Unit(benchmark::kSecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("verdict/random odd 64-bit", JudgeRandom64)->Unit(kMicrosecond);
    benchmark::RegisterBenchmark("walk/999983", Walk, 999983.0)->Unit(kMillisecond);
    benchmark::RegisterBenchmark("walk/999999937", Walk, 999999937.0)
        ->Unit(kMillisecond)
        ->Iterations(1);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
