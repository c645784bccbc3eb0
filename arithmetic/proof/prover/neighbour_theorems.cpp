/*
 * Proves or refutes n from the small primes that divide its neighbours. NeighbourFactors collects
 * those primes in one pass of division, and its two lists then go to NeighbourTheorems, which
 * tries n - 1 first and n + 1 only if that settles nothing. FLINT's tests run only where the
 * factored part is already large enough for a proof.
 */
#include "arithmetic/proof/prover/neighbour_theorems.hpp"

#include "arithmetic/proof/prover/flint_integer.hpp"

#include <flint/ulong_extras.h>

namespace zintrova::prover {
namespace {

// The part of m made of the given primes, each to its full power in m.
void FactoredPart(fmpz_t part, const fmpz_t m, const std::vector<ulong>& primes) {
    Integer rest;
    Integer p;
    fmpz_set(rest.v, m);
    fmpz_one(part);
    for (ulong q : primes) {
        fmpz_set_ui(p.v, q);
        // The count of q in m: for m = 360 and the primes 2 and 3 the part grows to 8 * 9 = 72.
        const slong power = fmpz_remove(rest.v, rest.v, p.v);
        for (slong i = 0; i < power; ++i)
            fmpz_mul_ui(part, part, q);
    }
}

} // namespace

Proof NeighbourFactors(const fmpz_t n, ulong limit, std::vector<ulong>& minus,
                       std::vector<ulong>& plus) {
    n_primes_t primes;
    n_primes_init(primes);
    Proof found = Proof::Unknown;
    // n is reduced once for as many primes as fit in a word together.
    std::vector<ulong> batch;
    for (ulong p = n_primes_next(primes); p < limit && found == Proof::Unknown;) {
        ulong product = 1;
        batch.clear();
        // With 64-bit words the first batch is 2 to 47, whose product is about 6.1 * 10^17; times
        // 53 it would overflow, so 53 opens the next batch.
        for (; p < limit && product <= UWORD_MAX / p; p = n_primes_next(primes)) {
            product *= p;
            batch.push_back(p);
        }
        const ulong remainder = fmpz_fdiv_ui(n, product);
        for (ulong q : batch) {
            const ulong r = remainder % q;
            if (r == 0 && fmpz_cmp_ui(n, q) != 0)
                found = Proof::Composite;
            if (r == 1)
                minus.push_back(q);
            // For q = 2 and odd n the remainder 1 is also q - 1, so 2 joins both lists.
            if (r == q - 1)
                plus.push_back(q);
        }
    }
    n_primes_clear(primes);
    return found;
}

Proof NeighbourTheorems(const fmpz_t n, const std::vector<ulong>& minus, std::vector<ulong>& plus) {
    Integer m;
    Integer part;
    Integer square;
    Integer rest;
    fmpz_sub_ui(m.v, n, 1);
    FactoredPart(part.v, m.v, minus);
    fmpz_mul(square.v, part.v, part.v);
    if (fmpz_cmp(square.v, n) >= 0) {
        std::vector<ulong> primes(minus);
        const int proof = fmpz_is_prime_pocklington(part.v, rest.v, n, primes.data(),
                                                    static_cast<slong>(primes.size()));
        // FLINT overwrites part with the product its answer holds for, so the size is tested again
        // on that.
        fmpz_mul(square.v, part.v, part.v);
        if (proof == 0)
            return Proof::Composite;
        if (proof == 1 && fmpz_cmp(square.v, n) >= 0)
            return Proof::Proven;
    }
    fmpz_add_ui(m.v, n, 1);
    FactoredPart(part.v, m.v, plus);
    // A divisor of n above 1 is here 1 or -1 mod part, so at least part - 1; that is the number
    // whose square must pass n.
    fmpz_sub_ui(part.v, part.v, 1);
    fmpz_mul(square.v, part.v, part.v);
    if (fmpz_cmp(square.v, n) > 0) {
        const int proof =
            fmpz_is_prime_morrison(part.v, rest.v, n, plus.data(), static_cast<slong>(plus.size()));
        fmpz_sub_ui(part.v, part.v, 1);
        fmpz_mul(square.v, part.v, part.v);
        if (proof == 0)
            return Proof::Composite;
        if (proof == 1 && fmpz_cmp(square.v, n) > 0)
            return Proof::Proven;
    }
    return Proof::Unknown;
}

} // namespace zintrova::prover
