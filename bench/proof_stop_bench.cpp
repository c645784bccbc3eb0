// How long a stop takes to end a proof in progress: a 480-digit prime read from standard input is
// proven on a thread of its own, a stop is asked for once the prover has run for a while, and the
// time until the proof returns is taken. Prints the median and the largest of the rounds.
//   build/bench/proof_stop_bench PROVER [ROUNDS] < prime.txt

#include "arithmetic/proof/prime_proof.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <gmpxx.h>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char* argv[]) {
    using namespace std::chrono;
    if (argc < 2) {
        std::cerr << "usage: proof_stop_bench PROVER [ROUNDS] < prime.txt\n";
        return 2;
    }
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 10;
    std::string digits;
    std::cin >> digits;
    const mpz_class n(digits, 10);
    zintrova::UseProver(argv[1]);

    std::vector<double> latencies;
    for (int round = 0; round < rounds; ++round) {
        std::stop_source stop;
        steady_clock::time_point ended;
        zintrova::ProofOutcome outcome{};
        std::thread proof([&] {
            outcome = zintrova::ProvePrime(n, stop.get_token(), {});
            ended = steady_clock::now();
        });
        // Long enough for the prover to be deep in its work, a different moment each round.
        std::this_thread::sleep_for(milliseconds(300 + 37 * round));
        const auto asked = steady_clock::now();
        stop.request_stop();
        proof.join();
        if (outcome != zintrova::ProofOutcome::Stopped) {
            std::cerr << "the proof ended before the stop: take a longer prime\n";
            return 1;
        }
        latencies.push_back(duration<double, std::milli>(ended - asked).count());
    }
    std::sort(latencies.begin(), latencies.end());
    std::printf("stop to return over %d rounds: median %.1f ms, largest %.1f ms\n", rounds,
                latencies[latencies.size() / 2], latencies.back());
}
