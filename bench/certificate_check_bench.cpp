// The time of the certificate's check alone: a certificate in gp's form (from the prover's
// --certificate or gp's primecert) read from standard input is checked ROUNDS times on THREADS
// threads. Prints each round's wall-clock and CPU seconds, then their medians.
//   build/bench/certificate_check_bench [THREADS] [ROUNDS] < certificate.gp

#include "arithmetic/proof/prover/ecpp_certificate.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[]) {
    using namespace std::chrono;
    const unsigned threads = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 1;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const std::string text{std::istreambuf_iterator<char>(std::cin), {}};
    const auto parsed = zintrova::prover::ParseCertificate(text);
    if (!parsed || threads == 0 || rounds < 1) {
        std::cerr << "usage: certificate_check_bench [THREADS] [ROUNDS] < certificate.gp\n";
        return 2;
    }
    std::vector<double> walls;
    std::vector<double> cpus;
    for (int round = 0; round < rounds; ++round) {
        const auto start = steady_clock::now();
        const std::clock_t cpuStart = std::clock();
        const bool proves = zintrova::prover::CertificateProves(parsed->n, parsed->levels, threads);
        cpus.push_back(static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC);
        walls.push_back(duration<double>(steady_clock::now() - start).count());
        std::printf("%zu digits, %zu levels: %s, %.3f s wall, %.3f s CPU\n",
                    parsed->n.get_str().size(), parsed->levels.size(),
                    proves ? "proves" : "REFUSED", walls.back(), cpus.back());
        if (!proves)
            return 1;
    }
    std::printf("median: %.3f s wall, %.3f s CPU\n", Median(walls), Median(cpus));
    return 0;
}
