#include "arithmetic/proof/prover/prove.hpp"

#include "arithmetic/proof/prover/ecpp.hpp"
#include "arithmetic/proof/prover/flint_integer.hpp"
#include "arithmetic/proof/prover/jacobi_sum_test.hpp"
#include "arithmetic/proof/prover/neighbour_theorems.hpp"
#include "arithmetic/proof/prover/work_sharing.hpp"

#include <algorithm>
#include <flint/ulong_extras.h>
#include <vector>

namespace zintrova::prover {
namespace {

constexpr double kMostNeighbourPrime = 1 << 24;

// Baillie-PSW first, whoever asks: the n - 1 and n + 1 theorems look for a base that shows a
// prime, and on a composite that passes a weaker test, such as the Carmichael number
// 3329793221157599479217929, they would try every base up to its smallest factor; the
// elliptic-curve proof would look through its whole table for nothing.
bool WorthProving(const fmpz_t n) {
    Integer root;
    return fmpz_is_probabprime_BPSW(n) != 0 && !fmpz_is_perfect_power(root.v, n);
}

mpz_class ToMpz(const fmpz_t n) {
    mpz_class value;
    fmpz_get_mpz(value.get_mpz_t(), n);
    return value;
}

std::optional<EcppCertificate> Ecpp(const fmpz_t n, const EcppProgressFn& progress) {
    return EcppProve(ToMpz(n), ProverThreads(), {}, progress);
}

} // namespace

Proof Prove(const fmpz_t n, const EcppProgressFn& progress) {
    if (fmpz_cmp_ui(n, 1) <= 0)
        return Proof::Composite;
    if (fmpz_abs_fits_ui(n))
        return n_is_prime(fmpz_get_ui(n)) ? Proof::Proven : Proof::Composite;
    if (fmpz_is_even(n))
        return Proof::Composite;
    // Below about 3 * 10^24 (2^64 * 179817), thirteen strong tests prove it; FLINT knows how.
    Integer top;
    fmpz_tdiv_q_2exp(top.v, n, 64);
    if (fmpz_cmp_ui(top.v, 179817) < 0)
        return fmpz_is_prime(n) == 1 ? Proof::Proven : Proof::Composite;
    if (!WorthProving(n))
        return Proof::Composite;
    // The same bound on the small primes as FLINT's own proof uses, up to 2^24 (from about 515
    // digits): the division by the primes to 10^9 took 2.5 s on one thread before a 2,000-digit
    // proof's first line, and 0.27 s at 1,000 digits, for a factor that the numbers these
    // theorems prove (k 2^m +- 1, n! +- 1, p# +- 1) do not need.
    const double logn = fmpz_dlog(n);
    const auto limit =
        static_cast<ulong>(std::min(logn * logn * logn / 100.0, kMostNeighbourPrime)) + 20;
    std::vector<ulong> minus;
    std::vector<ulong> plus;
    if (NeighbourFactors(n, limit, minus, plus) == Proof::Composite)
        return Proof::Composite;
    const Proof shortcut = NeighbourTheorems(n, minus, plus);
    if (shortcut != Proof::Unknown)
        return shortcut;
    // Random primes on two cores, the Jacobi-sum test against the elliptic-curve proof (its
    // certificate checked), medians of three: 150 digits 0.08 s and 0.10 s, 200 0.13 s and 0.16 s,
    // 250 0.31 s and 0.20 s, 300 0.64 s and 0.38 s, 500 3.6 s and 2.0 s. From 200 digits the
    // curves cost a few hundredths of a second more at most, and from 250 they are the faster;
    // their "prime" has passed a check of its own besides.
    if (fmpz_sizeinbase(n, 10) >= kEcppFromDigits && Ecpp(n, progress))
        return Proof::Proven;
    return JacobiSumTest(n);
}

Proof ProveWithCertificate(const fmpz_t n, std::string& certificate,
                           const EcppProgressFn& progress) {
    if (fmpz_cmp_ui(n, 1) <= 0)
        return Proof::Composite;
    if (fmpz_abs_fits_ui(n)) {
        if (!n_is_prime(fmpz_get_ui(n)))
            return Proof::Composite;
        certificate = FormatCertificate(ToMpz(n), {});
        return Proof::Proven;
    }
    if (fmpz_is_even(n) || !WorthProving(n))
        return Proof::Composite;
    const std::optional<EcppCertificate> found = Ecpp(n, progress);
    if (!found)
        return Proof::Unknown;
    certificate = FormatCertificate(ToMpz(n), *found);
    return Proof::Proven;
}

} // namespace zintrova::prover
