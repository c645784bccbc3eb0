#include "arithmetic/proof/prover/ecpp_small_factors.hpp"

#include "arithmetic/proof/prover/ecpp_tuning.hpp"
#include "arithmetic/proof/prover/work_sharing.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <mutex>
#include <utility>

namespace zintrova::prover {
namespace {

// The product of primes[first, last), as a balanced tree with a few primes a word at its leaves.
mpz_class Product(const std::vector<unsigned>& primes, std::size_t first, std::size_t last) {
    if (last - first <= 8) {
        mpz_class product = 1;
        for (std::size_t i = first; i < last; ++i)
            product *= primes[i];
        return product;
    }
    const std::size_t middle = first + (last - first) / 2;
    return Product(primes, first, middle) * Product(primes, middle, last);
}

std::vector<unsigned> PrimesBelow(unsigned limit) {
    std::vector<char> composite(limit, 0);
    std::vector<unsigned> primes;
    for (unsigned p = 2; p < limit; ++p) {
        if (composite[p] != 0)
            continue;
        primes.push_back(p);
        for (unsigned long k = static_cast<unsigned long>(p) * p; k < limit; k += p)
            composite[k] = 1;
    }
    return primes;
}

} // namespace

ProductTree ProductTreeOf(const std::vector<mpz_class>& ms) {
    ProductTree tree{ms};
    while (tree.back().size() > 1) {
        const std::vector<mpz_class>& below = tree.back();
        std::vector<mpz_class> row((below.size() + 1) / 2);
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = 2 * i + 1 < below.size() ? below[2 * i] * below[2 * i + 1] : below[2 * i];
        tree.push_back(std::move(row));
    }
    return tree;
}

const std::vector<mpz_class>& PrimeProducts(unsigned bits, unsigned runs) {
    static std::mutex mutex;
    static std::map<std::pair<unsigned, unsigned>, std::vector<mpz_class>> products;
    bits = std::min(bits, kMostPrimeBits);
    runs = std::max(runs, 1u);
    std::lock_guard lock(mutex);
    std::vector<mpz_class>& found = products[{bits, runs}];
    if (found.empty()) {
        const std::vector<unsigned> primes = PrimesBelow(1u << bits);
        double total = 0;
        for (unsigned p : primes)
            total += std::log2(p);
        // Run r ends where the primes' length first reaches r + 1 runs' share; the last run
        // takes what is left.
        std::vector<std::size_t> ends;
        double length = 0;
        for (std::size_t i = 0; i < primes.size() && ends.size() + 1 < runs; ++i) {
            length += std::log2(primes[i]);
            if (length >= total * static_cast<double>(ends.size() + 1) / runs)
                ends.push_back(i + 1);
        }
        while (ends.size() < runs)
            ends.push_back(primes.size());
        // Each run's product on a thread of its own: the level that first needs them waits.
        found.resize(runs);
        OnThreads(runs, [&](unsigned r) {
            found[r] = Product(primes, r == 0 ? 0 : ends[r - 1], ends[r]);
        });
    }
    return found;
}

std::vector<mpz_class> SmoothParts(const ProductTree& tree, const std::vector<mpz_class>& runs,
                                   const Sharing& share) {
    const std::vector<mpz_class>& ms = tree[0];
    std::vector<mpz_class> parts(ms.size());
    if (ms.empty())
        return parts;
    const mpz_class& root = tree.back()[0];
    std::vector<mpz_class> reduced(runs.size());
    share(runs.size(), [&](std::size_t t) { reduced[t] = runs[t] % root; });
    std::vector<mpz_class> remainders{1};
    for (const mpz_class& r : reduced)
        remainders[0] = remainders[0] * r % root;
    // Down the tree: the product of the primes mod each node.
    for (std::size_t row = tree.size() - 1; row-- > 0;) {
        std::vector<mpz_class> next(tree[row].size());
        share(next.size(), [&](std::size_t i) { next[i] = remainders[i / 2] % tree[row][i]; });
        remainders = std::move(next);
    }
    share(ms.size(), [&](std::size_t i) {
        // gcd(m, P mod m) is the product of the primes below the bound that divide m, each
        // once; taking them out again until none is left takes their full powers.
        mpz_class g = gcd(ms[i], remainders[i]);
        mpz_class rest = ms[i];
        parts[i] = 1;
        while (g > 1) {
            mpz_divexact(rest.get_mpz_t(), rest.get_mpz_t(), g.get_mpz_t());
            parts[i] *= g;
            g = gcd(rest, g);
        }
    });
    return parts;
}

} // namespace zintrova::prover
