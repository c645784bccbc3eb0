// Time per verdict for the numbers the fast test was built for, and the plain walk it
// replaces for contrast. Run: build/bench/verdict_bench [--benchmark_filter=...]

#include "arithmetic/primality.hpp"
#include "tests/arithmetic/trial_division.hpp"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <gmpxx.h>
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

// 10^3999 + 4771 is the smallest prime with 4000 digits, the longest length that is tested.
std::string LongestTestedPrimeText() {
    static_assert(zintrova::kMaxCheckDigits == 4000, "find the smallest prime of the new length");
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

// Odd 64-bit numbers without a factor below 60, the ones that reach Miller-Rabin.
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
        prime = zintrova::reference::IsPrimeByTrialDivision(n);
        benchmark::DoNotOptimize(prime);
    }
    state.SetLabel(prime ? "prime" : "not prime");
}

} // namespace

int main(int argc, char** argv) {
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
        {"verdict/10^3999+4771 (longest tested)", LongestTestedPrimeText(), kMillisecond},
        {"verdict/10^4000+1 (too long)", "1" + std::string(3999, '0') + "1", kMicrosecond},
    };
    for (const auto& v : verdicts) {
        benchmark::RegisterBenchmark(v.name, JudgeText, v.text)->Unit(v.unit);
    }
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
