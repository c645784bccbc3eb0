#include "arithmetic/verdict/probable_prime.hpp"

#include "arithmetic/verdict/squaring_helper.hpp"

#include <algorithm>
#include <array>
#include <gmpxx.h>
#include <numeric>
#include <system_error>
#include <thread>

namespace zintrova {
namespace {

// Odd primes below 1000 in groups whose products fit 64 bits: one division of n per group
// finds any of them, which saves the full test on most composites.
constexpr std::array<unsigned, 167> kOddPrimesBelow1000{
    3,   5,   7,   11,  13,  17,  19,  23,  29,  31,  37,  41,  43,  47,  53,  59,  61,  67,  71,
    73,  79,  83,  89,  97,  101, 103, 107, 109, 113, 127, 131, 137, 139, 149, 151, 157, 163, 167,
    173, 179, 181, 191, 193, 197, 199, 211, 223, 227, 229, 233, 239, 241, 251, 257, 263, 269, 271,
    277, 281, 283, 293, 307, 311, 313, 317, 331, 337, 347, 349, 353, 359, 367, 373, 379, 383, 389,
    397, 401, 409, 419, 421, 431, 433, 439, 443, 449, 457, 461, 463, 467, 479, 487, 491, 499, 503,
    509, 521, 523, 541, 547, 557, 563, 569, 571, 577, 587, 593, 599, 601, 607, 613, 617, 619, 631,
    641, 643, 647, 653, 659, 661, 673, 677, 683, 691, 701, 709, 719, 727, 733, 739, 743, 751, 757,
    761, 769, 773, 787, 797, 809, 811, 821, 823, 827, 829, 839, 853, 857, 859, 863, 877, 881, 883,
    887, 907, 911, 919, 929, 937, 941, 947, 953, 967, 971, 977, 983, 991, 997};

// A power modulo a number of up to this many bits takes about a millisecond: it can run
// without a look at the stop token.
constexpr mp_bitcnt_t kWholePowerBits = 1536;

// From about this length on, the base-2 test on a thread of its own beside the Lucas test saves
// more than starting the thread costs: a third of the time from 1,500 bits on, nothing at 1,000
// bits, a loss of a tenth at 500 bits on our build machine (bench/verdict_bench).
constexpr double kSideBySideBits = 1024;

// Below 1009^2 a number with no prime factor below 1000 is prime.
constexpr unsigned long kDecidedByPrimesBelow1000 = 1009UL * 1009UL;

enum class SmallFactor { None, IsSmallPrime, Found };

SmallFactor FindSmallFactor(const mpz_class& n) {
    if (mpz_even_p(n.get_mpz_t())) {
        return n == 2 ? SmallFactor::IsSmallPrime : SmallFactor::Found;
    }
    std::size_t i = 0;
    while (i < kOddPrimesBelow1000.size()) {
        unsigned long product = 1;
        const std::size_t first = i;
        while (i < kOddPrimesBelow1000.size() && product <= ~0UL / kOddPrimesBelow1000[i]) {
            product *= kOddPrimesBelow1000[i++];
        }
        const unsigned long rest = mpz_tdiv_ui(n.get_mpz_t(), product);
        for (std::size_t j = first; j < i; ++j) {
            if (rest % kOddPrimesBelow1000[j] == 0) {
                return n == kOddPrimesBelow1000[j] ? SmallFactor::IsSmallPrime : SmallFactor::Found;
            }
        }
    }
    return SmallFactor::None;
}

} // namespace

TestOutcome IsStrongProbablePrimeBase2(Modulus& modulus, WorkMeter& meter) {
    const mpz_class& n = modulus.Value();
    const mpz_class nMinus1 = n - 1;
    const mp_bitcnt_t twos = mpz_scan1(nMinus1.get_mpz_t(), 0);
    mpz_class odd;
    mpz_tdiv_q_2exp(odd.get_mpz_t(), nMinus1.get_mpz_t(), twos);

    mpz_class x = 2;
    const mp_bitcnt_t bits = mpz_sizeinbase(odd.get_mpz_t(), 2);
    mp_bitcnt_t bitsLeft = bits - 1; // below the leading one, which x = 2 stands for
    if (!modulus.Folds() && bits <= kWholePowerBits) {
        // Short enough to take in one piece: GMP's own power is faster than the loop below.
        mpz_powm(x.get_mpz_t(), x.get_mpz_t(), odd.get_mpz_t(), n.get_mpz_t());
        bitsLeft = 0;
        if (!meter.Advance(static_cast<double>(bits))) {
            return TestOutcome::Stopped;
        }
    } else {
        modulus.Reduce(x);
    }
    // Left to right over the bits of the odd part; a multiplication by 2 is only a shift.
    for (mp_bitcnt_t bit = bitsLeft; bit-- > 0;) {
        mpz_mul(x.get_mpz_t(), x.get_mpz_t(), x.get_mpz_t());
        if (mpz_tstbit(odd.get_mpz_t(), bit) != 0) {
            mpz_mul_2exp(x.get_mpz_t(), x.get_mpz_t(), 1);
        }
        modulus.Reduce(x);
        if (!meter.Advance()) {
            return TestOutcome::Stopped;
        }
    }
    if (x == 1 || x == nMinus1) {
        return TestOutcome::ProbablePrime;
    }
    for (mp_bitcnt_t i = 1; i < twos; ++i) {
        mpz_mul(x.get_mpz_t(), x.get_mpz_t(), x.get_mpz_t());
        modulus.Reduce(x);
        if (x == nMinus1) {
            return TestOutcome::ProbablePrime;
        }
        if (x == 1) {
            return TestOutcome::Composite;
        }
        if (!meter.Advance()) {
            return TestOutcome::Stopped;
        }
    }
    return TestOutcome::Composite;
}

TestOutcome IsExtraStrongLucasProbablePrime(Modulus& modulus, WorkMeter& meter,
                                            SquaringHelper* helper) {
    const mpz_class& n = modulus.Value();
    // Jacobi(P^2 - 4, n) is never -1 for a square, so the search for P would not end.
    if (mpz_perfect_square_p(n.get_mpz_t()) != 0) {
        return TestOutcome::Composite;
    }
    unsigned long p = 3;
    for (;; ++p) {
        const int jacobi = mpz_si_kronecker(static_cast<long>(p * p - 4), n.get_mpz_t());
        if (jacobi == -1) {
            break;
        }
        // P^2 - 4 = (P - 2)(P + 2) shares a factor with n: n is prime only if it is that factor.
        if (jacobi == 0) {
            return n == p + 2 ? TestOutcome::ProbablePrime : TestOutcome::Composite;
        }
    }

    const mpz_class nPlus1 = n + 1;
    const mp_bitcnt_t twos = mpz_scan1(nPlus1.get_mpz_t(), 0);
    mpz_class odd;
    mpz_tdiv_q_2exp(odd.get_mpz_t(), nPlus1.get_mpz_t(), twos);

    // P divides V(2k) + V(2k+2) = P V(2k+1) exactly once n is added a few times, so dividing by
    // the small P is cheap; that needs P to be a unit.
    const unsigned long nModP = mpz_fdiv_ui(n.get_mpz_t(), p);
    if (std::gcd(nModP, p) != 1) {
        return n == p ? TestOutcome::ProbablePrime : TestOutcome::Composite;
    }
    unsigned long nInverseModP = 1;
    while (nModP * nInverseModP % p != 1) {
        ++nInverseModP;
    }

    // With Q = 1 the V sequence alone suffices: V(2k) = V(k)^2 - 2, and V(2k+1) from the
    // division above, so each bit takes two squarings, cheaper than a squaring and a product.
    // The ladder keeps v = V(k) and w = V(k+1), k being the leading bits of the odd part.
    mpz_class v = p;
    mpz_class w = p * p - 2;
    modulus.Reduce(v);
    modulus.Reduce(w);
    mpz_class middle;
    for (mp_bitcnt_t bit = mpz_sizeinbase(odd.get_mpz_t(), 2) - 1; bit-- > 0;) {
        const bool helped = helper != nullptr && helper->Serving();
        if (helped) {
            helper->Hand(w);
        }
        mpz_mul(v.get_mpz_t(), v.get_mpz_t(), v.get_mpz_t());
        v -= 2;
        modulus.Reduce(v);
        if (helped) {
            helper->Collect();
        } else {
            mpz_mul(w.get_mpz_t(), w.get_mpz_t(), w.get_mpz_t());
            w -= 2;
            modulus.Reduce(w);
        }
        mpz_add(middle.get_mpz_t(), v.get_mpz_t(), w.get_mpz_t());
        const unsigned long lacking = (p - mpz_fdiv_ui(middle.get_mpz_t(), p)) % p;
        mpz_addmul_ui(middle.get_mpz_t(), n.get_mpz_t(), lacking * nInverseModP % p);
        mpz_divexact_ui(middle.get_mpz_t(), middle.get_mpz_t(), p);
        if (middle >= n) {
            middle -= n;
        }
        // V(2k), V(2k+1), V(2k+2): the next k is 2k + 1 when the bit is set, else 2k.
        mpz_swap(middle.get_mpz_t(), (mpz_tstbit(odd.get_mpz_t(), bit) != 0 ? v : w).get_mpz_t());
        if (!meter.Advance(2)) {
            return TestOutcome::Stopped;
        }
    }

    // U(d) = 0 exactly when 2 V(d+1) = P V(d), since D U(d) = 2 V(d+1) - P V(d) and D is a unit.
    const mpz_class nMinus2 = n - 2;
    if (v == 2 || v == nMinus2) {
        mpz_class u = 2 * w - p * v;
        if (mpz_divisible_p(u.get_mpz_t(), n.get_mpz_t()) != 0) {
            return TestOutcome::ProbablePrime;
        }
    }
    for (mp_bitcnt_t r = 0; r + 1 < twos; ++r) {
        if (v == 0) {
            return TestOutcome::ProbablePrime;
        }
        mpz_mul(v.get_mpz_t(), v.get_mpz_t(), v.get_mpz_t());
        v -= 2;
        modulus.Reduce(v);
        if (!meter.Advance()) {
            return TestOutcome::Stopped;
        }
    }
    return TestOutcome::Composite;
}

namespace {

// The base-2 test, then the Lucas test for a number that passed it.
TestOutcome TestOneAfterTheOther(Modulus& modulus, std::stop_token stop, const ProgressFn& progress,
                                 double bits) {
    WorkMeter meter(std::move(stop), progress, 3 * bits);
    TestOutcome verdict = IsStrongProbablePrimeBase2(modulus, meter);
    if (verdict == TestOutcome::ProbablePrime) {
        verdict = IsExtraStrongLucasProbablePrime(modulus, meter);
    }
    if (verdict != TestOutcome::Stopped) {
        meter.Finish();
    }
    return verdict;
}

// The two tests of Baillie-PSW are independent: the base-2 test runs on a thread of its own while
// the Lucas test, twice its length, runs on this one and reports the progress; once the base-2
// test has passed, its thread takes one of the Lucas test's two squarings of each step. Either
// one's "composite" ends the other at its next step, and so does the caller's stop. Each meter
// looks at both stops rather than a stop callback forwarding the caller's: with GCC 12's libstdc++
// on Windows, the end of a callback that another thread is running can wait for ever. Where the
// system will not start another thread (a limit on the user's processes, say), they run one
// after the other here.
TestOutcome TestSideBySide(Modulus& modulus, const std::stop_token& stop,
                           const ProgressFn& progress, double bits) {
    std::stop_source both;
    TestOutcome base2 = TestOutcome::Stopped;
    SquaringHelper helper;
    std::jthread side;
    try {
        side = std::jthread([&both, &base2, &helper, stop, own = modulus, bits]() mutable {
            WorkMeter meter(stop, {}, bits, both.get_token());
            base2 = IsStrongProbablePrimeBase2(own, meter);
            if (base2 == TestOutcome::Composite) {
                both.request_stop();
            } else if (base2 == TestOutcome::ProbablePrime) {
                helper.Serve(own);
            }
        });
    } catch (const std::system_error&) {
        return TestOneAfterTheOther(modulus, stop, progress, bits);
    }
    WorkMeter lucasMeter(stop, progress, 2 * bits, both.get_token());
    // A helper that spins beside this thread on a single core would only slow both.
    const TestOutcome lucas = IsExtraStrongLucasProbablePrime(
        modulus, lucasMeter, std::thread::hardware_concurrency() > 1 ? &helper : nullptr);
    helper.Leave();
    if (lucas == TestOutcome::Composite) {
        both.request_stop();
    }
    side.join();
    TestOutcome verdict = TestOutcome::Stopped;
    if (base2 == TestOutcome::Composite || lucas == TestOutcome::Composite) {
        verdict = TestOutcome::Composite;
    } else if (base2 == TestOutcome::ProbablePrime && lucas == TestOutcome::ProbablePrime) {
        verdict = TestOutcome::ProbablePrime;
    }
    if (verdict != TestOutcome::Stopped) {
        lucasMeter.Finish();
    }
    return verdict;
}

} // namespace

TestOutcome IsBailliePswProbablePrime(const mpz_class& n, std::stop_token stop,
                                      const ProgressFn& progress) {
    if (n < 2) {
        return TestOutcome::Composite;
    }
    switch (FindSmallFactor(n)) {
    case SmallFactor::IsSmallPrime:
        return TestOutcome::ProbablePrime;
    case SmallFactor::Found:
        return TestOutcome::Composite;
    case SmallFactor::None:
        break;
    }
    if (n < kDecidedByPrimesBelow1000) {
        return TestOutcome::ProbablePrime;
    }
    const double bits = static_cast<double>(mpz_sizeinbase(n.get_mpz_t(), 2));
    Modulus modulus(n);
    if (bits >= kSideBySideBits) {
        return TestSideBySide(modulus, stop, progress, bits);
    }
    return TestOneAfterTheOther(modulus, std::move(stop), progress, bits);
}

} // namespace zintrova
