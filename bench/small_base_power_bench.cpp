// A one-word base's power against GMP's mpz_powm, side by side: 2^(n - 1) mod n (the base-2
// Fermat test) and 2999^((n - 1) / 2) mod n (a square root's power), for random odd n of each
// length given (1,000, 3,300 and 6,700 bits unless told). The two take turns, ROUNDS times;
// prints the medians of the times and of the rounds' ours / GMP's.
//   taskset -c 5 build/bench/small_base_power_bench [ROUNDS] [BITS...]

#include "arithmetic/proof/prover/small_base_power.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Seconds per power, over enough powers to take a tenth of a second or so.
template <typename Power> double SecondsEach(int count, Power power) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i)
        power();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / count;
}

// The median of the rounds' ratios, each round a run of GMP's powers then one of ours, so that
// a neighbour's load falls on both alike.
void Measure(mp_bitcnt_t bits, mp_limb_t base, const mpz_class& n, const mpz_class& e, int rounds) {
    const double cube = static_cast<double>(bits) * static_cast<double>(bits) * bits;
    const int count = std::max(1, static_cast<int>(3e9 / cube));
    std::vector<double> ours;
    std::vector<double> gmps;
    std::vector<double> ratios;
    mpz_class power;
    mpz_t word;
    mpz_roinit_n(word, &base, 1);
    for (int round = 0; round < rounds; ++round) {
        gmps.push_back(SecondsEach(
            count, [&] { mpz_powm(power.get_mpz_t(), word, e.get_mpz_t(), n.get_mpz_t()); }));
        ours.push_back(
            SecondsEach(count, [&] { power = zintrova::prover::SmallBasePower(base, e, n); }));
        ratios.push_back(ours.back() / gmps.back());
    }
    std::printf("%5lu bits, base %4lu: mpz_powm %9.1f us, ours %9.1f us, ours / GMP's %.3f\n",
                static_cast<unsigned long>(bits), static_cast<unsigned long>(base),
                Median(gmps) * 1e6, Median(ours) * 1e6, Median(ratios));
}

} // namespace

int main(int argc, char* argv[]) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 21;
    std::vector<mp_bitcnt_t> lengths;
    for (int i = 2; i < argc; ++i)
        lengths.push_back(std::strtoul(argv[i], nullptr, 10));
    if (lengths.empty())
        lengths = {1000, 3300, 6700};
    gmp_randclass random(gmp_randinit_default);
    random.seed(95);
    for (const mp_bitcnt_t bits : lengths) {
        mpz_class n = random.get_z_bits(bits);
        mpz_setbit(n.get_mpz_t(), bits - 1);
        mpz_setbit(n.get_mpz_t(), 0);
        Measure(bits, 2, n, n - 1, rounds);
        Measure(bits, 2999, n, (n - 1) / 2, rounds);
    }
    return 0;
}
