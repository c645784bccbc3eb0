#include "arithmetic/proof/prover/prove.hpp"

#include "arithmetic/proof/prover/flint_integer.hpp"
#include "arithmetic/proof/prover/jacobi_sum_test.hpp"
#include "arithmetic/proof/prover/special_form.hpp"

#include <flint/ulong_extras.h>
#include <vector>

namespace zintrova::prover {

Proof Prove(const fmpz_t n) {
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
    // Baillie-PSW first, whoever asks: the n - 1 and n + 1 theorems look for a base that shows a
    // prime, and on a composite that passes a weaker test, such as the Carmichael number
    // 3329793221157599479217929, they would try every base up to its smallest factor.
    Integer root;
    if (fmpz_is_probabprime_BPSW(n) == 0 || fmpz_is_perfect_power(root.v, n))
        return Proof::Composite;
    // The same bound on the small primes as FLINT's own proof uses.
    const double logn = fmpz_dlog(n);
    const auto limit = static_cast<ulong>(logn * logn * logn / 100.0) + 20;
    std::vector<ulong> minus;
    std::vector<ulong> plus;
    if (SmallFactors(n, limit, minus, plus) == Proof::Composite)
        return Proof::Composite;
    const Proof special = SpecialForm(n, minus, plus);
    return special != Proof::Unknown ? special : JacobiSumTest(n);
}

} // namespace zintrova::prover
