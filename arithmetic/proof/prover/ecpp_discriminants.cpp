#include "arithmetic/proof/prover/ecpp_discriminants.hpp"

#include "arithmetic/proof/prover/ecpp_tuning.hpp"
#include "arithmetic/proof/prover/work_sharing.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <utility>

namespace zintrova::prover {
namespace {

bool Squarefree(int m) {
    for (int p = 2; p * p <= m; ++p)
        if (m % (p * p) == 0)
            return false;
    return true;
}

bool Fundamental(int absD) {
    if (absD % 4 == 3)
        return Squarefree(absD);
    if (absD % 4 != 0)
        return false;
    const int m = absD / 4; // D / 4 = -m must be 2 or 3 mod 4
    return (m % 4 == 1 || m % 4 == 2) && Squarefree(m);
}

} // namespace

std::vector<int> PrimeDiscriminants(int absD) {
    std::vector<int> primes;
    int rest = absD;
    int sign = -1; // the product's sign, so far, that the odd primes leave to the 2-part
    if (rest % 4 == 0) {
        rest /= 4;
        if (rest % 2 == 0)
            rest /= 2;
    }
    for (int p = 3; rest > 1; p += 2) {
        if (p * p > rest)
            p = rest;
        if (rest % p == 0) {
            rest /= p;
            const int star = p % 4 == 1 ? p : -p;
            primes.push_back(star);
            if (star < 0)
                sign = -sign;
        }
    }
    if (absD % 8 == 0)
        primes.push_back(sign * 8);
    else if (absD % 4 == 0)
        primes.push_back(-4);
    return primes;
}

// The reduced forms with b >= 0 only: for 0 < b < a < c, (a, -b, c) is reduced too, of the
// same discriminant, and counts twice. The a are shared by a few threads, each with its own
// counts. The table is counted at every start, before the first level can begin: so on two
// cores a proof of precprime(10^210) took 71 ms, where it took 75 ms with each form counted
// on one thread.
std::vector<int> ClassNumbers(int bound) {
    const auto size = static_cast<std::size_t>(bound) + 1;
    const int pieces = static_cast<int>(std::min(ProverThreads(), 4u));
    std::vector<std::vector<int>> counts(static_cast<std::size_t>(pieces));
    OnThreads(static_cast<unsigned>(pieces), [&](unsigned piece) {
        std::vector<int>& h = counts[piece];
        h.assign(size, 0);
        for (int a = 1 + static_cast<int>(piece); 3 * a * a <= bound; a += pieces)
            for (int b = 0; b <= a; ++b) {
                // gcd(a, b, c) = 1 for every c where gcd(a, b) = 1, as it is for most (a, b).
                const int common = std::gcd(a, b);
                const int last = (bound + b * b) / (4 * a);
                for (int c = a; c <= last; ++c)
                    if (common == 1 || std::gcd(common, c) == 1)
                        h[static_cast<std::size_t>(4 * a * c - b * b)] +=
                            b > 0 && b < a && c > a ? 2 : 1;
            }
    });
    std::vector<int> h = std::move(counts[0]);
    for (int piece = 1; piece < pieces; ++piece)
        for (std::size_t i = 0; i < size; ++i)
            h[i] += counts[static_cast<std::size_t>(piece)][i];
    return h;
}

namespace {

// The fundamental discriminants with |D| <= bound and h <= mostClasses, but for those with
// |D| <= bound0 and h <= classes0, which an earlier table holds.
std::vector<Discriminant> Table(int bound, int mostClasses, int bound0, int classes0) {
    const std::vector<int> h = ClassNumbers(bound);
    std::vector<Discriminant> found;
    for (int absD = 3; absD <= bound; ++absD) {
        const int classes = h[static_cast<std::size_t>(absD)];
        if (classes <= mostClasses && !(absD <= bound0 && classes <= classes0) && Fundamental(absD))
            found.push_back({-absD, classes, PrimeDiscriminants(absD)});
    }
    // The way up splits the class polynomial over the genus field, so what it costs is
    // the degree of a factor, h / 2^(t-1) for t prime discriminants.
    const auto degree = [](const Discriminant& x) {
        return std::pair(x.h >> (x.primes.size() - 1), x.h);
    };
    std::stable_sort(found.begin(), found.end(), [&](const Discriminant& x, const Discriminant& y) {
        return degree(x) < degree(y);
    });
    return found;
}

} // namespace

const std::vector<Discriminant>& Discriminants() {
    static const std::vector<Discriminant> table = Table(kDiscriminantBound, kMostClasses, 0, 0);
    return table;
}

const std::vector<Discriminant>& MoreDiscriminants(std::size_t round) {
    static std::mutex mutex;
    static std::map<std::size_t, std::unique_ptr<const std::vector<Discriminant>>> rounds;
    if (round == 0)
        return Discriminants();
    std::lock_guard lock(mutex);
    auto& table = rounds[round];
    if (!table) {
        // Twice the bounds of the round before: a class polynomial of h = 240 and |D| near
        // 400,000 takes a second, its count of classes a third of one.
        const int shift = static_cast<int>(std::min<std::size_t>(round, 12));
        table = std::make_unique<const std::vector<Discriminant>>(
            Table(kDiscriminantBound << shift, kMostClasses << shift,
                  kDiscriminantBound << (shift - 1), kMostClasses << (shift - 1)));
    }
    return *table;
}

} // namespace zintrova::prover
