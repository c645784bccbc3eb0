// The helper process that proves a number prime. FLINT's proof has no way to be stopped and, past
// its limits, ends the process; running it apart lets the program end it at once on a stop and
// survive its failures. FLINT's headers stay in this one file: its word types are macros.
//
// Reads the number in decimal from standard input, writes one word and a newline to standard
// output: "prime" (proven), "composite" (proven not prime) or "unknown".
//
// The proof is FLINT's: Pocklington's n - 1 or Morrison's n + 1 theorem where n - 1 or n + 1
// factors far enough over small primes, else the Jacobi-sum test of Adleman, Pomerance, Rumely,
// Cohen and Lenstra (APR-CL, Cohen's "A Course in Computational Algebraic Number Theory",
// algorithm 9.1.28). FLINT runs APR-CL's checks one after another; they are independent, so here
// every core takes checks from one list, and the final trial division is shared as well.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#ifdef __linux__
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
#endif

#include <flint/aprcl.h>
#include <flint/fmpz.h>
#include <flint/ulong_extras.h>

namespace {

// Longer than any number the program asks about; anything longer is not a number for us.
constexpr std::size_t kMaxDigits = 4096;
// More threads than this gain little on the numbers the program proves, and each holds its own
// arithmetic.
constexpr unsigned kMostThreads = 8;

enum class Proof { Prime, Composite, Unknown };

#ifdef __linux__
// Nothing outlives the program: the helper goes with the thread that started it, even after a
// kill -9. The parent named on the command line may have gone before the request took hold.
bool FollowParent(const char* parent) {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        return false;
    return parent == nullptr || std::to_string(::getppid()) == parent;
}
#endif

// An fmpz_t that clears itself.
struct Integer {
    fmpz_t v;
    Integer() { fmpz_init(v); }
    Integer(const Integer&) = delete;
    Integer& operator=(const Integer&) = delete;
    ~Integer() { fmpz_clear(v); }
};

unsigned Threads(std::size_t work) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::min<std::size_t>({cores, kMostThreads, work}));
}

// Runs body(t) for every t below `count`, each on a thread of its own, this one among them.
// Each other thread frees FLINT's caches of its own as it ends. A part whose thread the system
// will not start (a limit on the user's processes, say) runs here after this thread's own.
template <typename Body> void OnThreads(unsigned count, Body body) {
    std::vector<std::thread> others;
    unsigned started = 1;
    try {
        for (; started < count; ++started)
            others.emplace_back([&body, t = started] {
                body(t);
                flint_cleanup();
            });
    } catch (const std::system_error&) {
    }
    body(0u);
    for (unsigned t = started; t < count; ++t)
        body(t);
    for (std::thread& other : others)
        other.join();
}

// The primes below `limit` that divide n - 1 (into minus) and n + 1 (into plus); Composite if
// one divides n itself.
Proof SmallFactors(const fmpz_t n, ulong limit, std::vector<ulong>& minus,
                   std::vector<ulong>& plus) {
    n_primes_t primes;
    n_primes_init(primes);
    Proof found = Proof::Unknown;
    // n is reduced once for as many primes as fit in a word together.
    std::vector<ulong> batch;
    for (ulong p = n_primes_next(primes); p < limit && found == Proof::Unknown;) {
        ulong product = 1;
        batch.clear();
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
            if (r == q - 1)
                plus.push_back(q);
        }
    }
    n_primes_clear(primes);
    return found;
}

// The part of m made of the given primes, each to its full power in m.
void FactoredPart(fmpz_t part, const fmpz_t m, const std::vector<ulong>& primes) {
    Integer rest;
    Integer p;
    fmpz_set(rest.v, m);
    fmpz_one(part);
    for (ulong q : primes) {
        fmpz_set_ui(p.v, q);
        const slong power = fmpz_remove(rest.v, rest.v, p.v);
        for (slong i = 0; i < power; ++i)
            fmpz_mul_ui(part, part, q);
    }
}

// Pocklington's theorem (n - 1 factored past the square root of n) or Morrison's (n + 1 factored
// past the square root of n, plus 1). Unknown where neither has enough of its factors.
Proof SpecialForm(const fmpz_t n, const std::vector<ulong>& minus, std::vector<ulong>& plus) {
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
        fmpz_mul(square.v, part.v, part.v);
        if (proof == 0)
            return Proof::Composite;
        if (proof == 1 && fmpz_cmp(square.v, n) >= 0)
            return Proof::Prime;
    }
    fmpz_add_ui(m.v, n, 1);
    FactoredPart(part.v, m.v, plus);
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
            return Proof::Prime;
    }
    return Proof::Unknown;
}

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
    const unsigned threads = Threads(R / 64 + 1);
    OnThreads(threads, [&](unsigned t) {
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
    });
    return !divisor;
}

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
    std::atomic<std::size_t> next{0};
    OnThreads(Threads(checks.size()), [&](unsigned) {
        for (std::size_t i = next++; i < checks.size() && !found.composite; i = next++)
            RunCheck(n, config, checks[i], found);
    });
    if (found.composite) {
        result = Proof::Composite;
    } else {
        // Step 5: a test of its own for each p whose (L_p) the checks did not show.
        result = Proof::Prime;
        for (slong i = 0; i < config->rs.num && result == Proof::Prime; ++i) {
            if (found.lp[static_cast<std::size_t>(i)])
                continue;
            const int test = _aprcl_is_prime_jacobi_additional_test(n, config->rs.p[i]);
            result = test == 2 ? Proof::Composite : test == 1 ? Proof::Prime : Proof::Unknown;
        }
        if (result == Proof::Prime && !FinalDivision(n, config->s, config->R))
            result = Proof::Composite;
    }
    aprcl_config_jacobi_clear(config);
    return result;
}

Proof Prove(const fmpz_t n) {
    if (fmpz_cmp_ui(n, 1) <= 0)
        return Proof::Composite;
    if (fmpz_abs_fits_ui(n))
        return n_is_prime(fmpz_get_ui(n)) ? Proof::Prime : Proof::Composite;
    if (fmpz_is_even(n))
        return Proof::Composite;
    // Below about 3 * 10^24 (2^64 * 179817), thirteen strong tests prove it; FLINT knows how.
    Integer top;
    fmpz_tdiv_q_2exp(top.v, n, 64);
    if (fmpz_cmp_ui(top.v, 179817) < 0)
        return fmpz_is_prime(n) == 1 ? Proof::Prime : Proof::Composite;
    Integer two;
    fmpz_set_ui(two.v, 2);
    Integer root;
    if (!fmpz_is_strong_probabprime(n, two.v) || fmpz_is_perfect_power(root.v, n))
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

} // namespace

int main(int argc, char* argv[]) {
#ifdef __linux__
    if (!FollowParent(argc > 1 ? argv[1] : nullptr))
        return 1;
#else
    (void)argc;
    (void)argv;
#endif
    std::string digits;
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
        if (c < '0' || c > '9' || digits.size() == kMaxDigits) {
            std::puts("unknown");
            return 0;
        }
        digits.push_back(static_cast<char>(c));
    }
    if (digits.empty()) {
        std::puts("unknown");
        return 0;
    }
    fmpz_t n;
    fmpz_init(n);
    fmpz_set_str(n, digits.c_str(), 10);
    const Proof proof = Prove(n);
    fmpz_clear(n);
    flint_cleanup_master();
    std::puts(proof == Proof::Prime       ? "prime"
              : proof == Proof::Composite ? "composite"
                                          : "unknown");
    return std::fflush(stdout) == 0 ? 0 : 1;
}
