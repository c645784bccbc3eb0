#include "arithmetic/proof/prover/jacobi_sum_test.hpp"

#include "arithmetic/proof/prover/flint_integer.hpp"
#include "arithmetic/proof/prover/thread_caches.hpp"
#include "arithmetic/proof/prover/work_sharing.hpp"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <flint/aprcl.h>
#include <flint/ulong_extras.h>
#include <vector>

namespace zintrova::prover {
namespace {

// One Jacobi-sum check: the prime q of the configuration's s, and a prime p with p^k exactly
// dividing q - 1.
struct Check {
    ulong q;
    ulong p;
    ulong k;
    double cost;
};

// What the checks found: a composite, or for each prime p of R whether condition (L_p) holds.
struct Findings {
    std::atomic<bool> composite{false};
    std::vector<std::atomic<bool>> lp;
    explicit Findings(std::size_t primes) : lp(primes) {}
};

// Step 4 of the algorithm for one check; sets composite, or (L_p) where the check shows it.
void RunCheck(const fmpz_t n, const aprcl_config config, const Check& c, Findings& found) {
    const ulong r = n_pow(c.p, static_cast<ulong>(c.k));
    const int pi = _aprcl_p_ind(config, c.p);
    Integer u;
    fmpz_tdiv_q_ui(u.v, n, r);
    const ulong v = fmpz_tdiv_ui(n, r);
    slong h = 0;
    bool primitive = false; // h shows a primitive root of unity
    if (c.p == 2 && c.k == 1) {
        h = _aprcl_is_prime_jacobi_check_21(c.q, n);
        primitive = h == 1 && fmpz_tdiv_ui(n, 4) == 1;
    } else {
        unity_zp j;
        unity_zp_init(j, c.p, c.k, n);
        unity_zp_jacobi_sum_pq(j, c.q, c.p);
        if (c.p != 2) {
            h = _aprcl_is_prime_jacobi_check_pk(j, u.v, v);
            primitive = h >= 0 && h % static_cast<slong>(c.p) != 0;
        } else if (c.k == 2) {
            h = _aprcl_is_prime_jacobi_check_22(j, u.v, v, c.q);
        } else {
            unity_zp j3;
            unity_zp j2;
            unity_zp_init(j3, 2, c.k, n);
            unity_zp_init(j2, 2, c.k, n);
            unity_zp_jacobi_sum_2q_one(j3, c.q);
            unity_zp_jacobi_sum_2q_two(j2, c.q);
            h = _aprcl_is_prime_jacobi_check_2k(j, j3, j2, u.v, v);
            unity_zp_clear(j3);
            unity_zp_clear(j2);
        }
        unity_zp_clear(j);
        // For p = 2 and k >= 2, an odd h shows (L_2) where also q^((n - 1)/2) = -1 mod n.
        if (c.p == 2 && h >= 0 && h % 2 != 0 && !found.lp[pi]) {
            Integer e;
            Integer power;
            Integer minusOne;
            fmpz_sub_ui(minusOne.v, n, 1);
            fmpz_fdiv_q_2exp(e.v, minusOne.v, 1);
            fmpz_set_ui(power.v, c.q);
            fmpz_powm(power.v, power.v, e.v, n);
            primitive = fmpz_equal(power.v, minusOne.v);
        }
    }
    if (h < 0)
        found.composite = true;
    else if (primitive)
        found.lp[pi] = true;
}

// Step 6: every divisor of n is n^i mod s for some i < R; none but 1 and n may divide n. The
// powers are shared out in runs, each thread starting from a power of its own.
bool FinalDivision(const fmpz_t n, const fmpz_t s, ulong R) {
    std::atomic<bool> divisor{false};
    const auto threads = static_cast<unsigned>(std::min<ulong>(ProverThreads(), R / 64 + 1));
    OnThreads(
        threads,
        [&](unsigned t) {
            const ulong first = 1 + R * t / threads;
            const ulong last = R * (t + 1) / threads;
            Integer base;
            Integer power;
            Integer rest;
            fmpz_mod(base.v, n, s);
            fmpz_powm_ui(power.v, base.v, first, s);
            for (ulong i = first; i <= last && !divisor; ++i) {
                // From here the powers repeat those before; another thread has them.
                if (fmpz_is_one(power.v))
                    break;
                fmpz_mod(rest.v, n, power.v);
                if (fmpz_is_zero(rest.v) && !fmpz_equal(power.v, n))
                    divisor = true;
                fmpz_mul(power.v, power.v, base.v);
                fmpz_mod(power.v, power.v, s);
            }
        },
        kFreesCaches);
    return !divisor;
}

} // namespace

Proof JacobiSumTest(const fmpz_t n) {
    aprcl_config config;
    aprcl_config_jacobi_init(config, n);
    Proof result = Proof::Unknown;
    if (!aprcl_is_mul_coprime_ui_fmpz(config->R, config->s, n)) {
        aprcl_config_jacobi_clear(config);
        return Proof::Composite;
    }
    Findings found(static_cast<std::size_t>(config->rs.num));
    // (L_p) holds at once for p >= 3 with n^(p - 1) != 1 mod p^2.
    for (slong i = 0; i < config->rs.num; ++i) {
        const ulong p = config->rs.p[i];
        if (p > 2) {
            Integer square;
            Integer power;
            fmpz_set_ui(square.v, p * p);
            fmpz_powm_ui(power.v, n, p - 1, square.v);
            found.lp[static_cast<std::size_t>(i)] = !fmpz_is_one(power.v);
        }
    }
    // The checks, dearest first, so that the last ones to be taken are short.
    std::vector<Check> checks;
    for (slong i = 0; i < config->qs->num; ++i) {
        if (config->qs_used[i] == 0)
            continue;
        const ulong q = fmpz_get_ui(config->qs->p + i);
        n_factor_t factors;
        n_factor_init(&factors);
        n_factor(&factors, q - 1, 1);
        for (int j = 0; j < factors.num; ++j) {
            const ulong p = factors.p[j];
            const ulong k = factors.exp[j];
            const double phi = static_cast<double>(n_pow(p, k - 1) * (p - 1));
            checks.push_back({q, p, k, phi * phi});
        }
    }
    std::sort(checks.begin(), checks.end(),
              [](const Check& a, const Check& b) { return a.cost > b.cost; });
    ShareWork(
        ProverThreads(), checks.size(),
        [&](std::size_t i) { RunCheck(n, config, checks[i], found); }, kFreesCaches,
        &found.composite);
    if (found.composite) {
        result = Proof::Composite;
    } else {
        // Step 5: a test of its own for each p whose (L_p) the checks did not show.
        result = Proof::Proven;
        for (slong i = 0; i < config->rs.num && result == Proof::Proven; ++i) {
            if (found.lp[static_cast<std::size_t>(i)])
                continue;
            const int test = _aprcl_is_prime_jacobi_additional_test(n, config->rs.p[i]);
            result = test == 2 ? Proof::Composite : test == 1 ? Proof::Proven : Proof::Unknown;
        }
        if (result == Proof::Proven && !FinalDivision(n, config->s, config->R))
            result = Proof::Composite;
    }
    aprcl_config_jacobi_clear(config);
    return result;
}

} // namespace zintrova::prover
