#include "arithmetic/primality.hpp"

#include "arithmetic/exact_number.hpp"

#include <array>
#include <charconv>
#include <gmpxx.h>
#include <string>

namespace zintrova {
namespace {

using u64 = std::uint64_t;
using u128 = unsigned __int128;

constexpr std::array<u64, 16> kSmallPrimes{2,  3,  5,  7,  11, 13, 17, 19,
                                           23, 29, 31, 37, 41, 43, 47, 53};
// Below 59^2 a number with no factor up to 53 has no factor at all.
constexpr u64 kDecidedBySmallPrimes = 59 * 59;

constexpr std::array<u64, 7> kMillerRabinBases{2, 325, 9375, 28178, 450775, 9780504, 1795265022};

// Montgomery form keeps every step of the modular power to multiplications: a 128-bit
// division per step would cost several times the whole test.
class Montgomery {
  public:
    explicit Montgomery(u64 odd) : n_(odd) {
        inverse_ = odd; // right to 3 bits for odd n; each Newton step doubles that
        for (int i = 0; i < 5; ++i) {
            inverse_ *= 2 - odd * inverse_;
        }
        one_ = (0 - odd) % odd;
        rSquared_ = static_cast<u64>(static_cast<u128>(one_) * one_ % odd);
    }

    u64 One() const { return one_; }
    u64 MinusOne() const { return n_ - one_; }
    u64 From(u64 a) const { return Reduce(static_cast<u128>(a) * rSquared_); }
    u64 Multiply(u64 a, u64 b) const { return Reduce(static_cast<u128>(a) * b); }

    u64 Power(u64 base, u64 exponent) const {
        u64 result = one_;
        for (; exponent != 0; exponent >>= 1) {
            if (exponent & 1) {
                result = Multiply(result, base);
            }
            base = Multiply(base, base);
        }
        return result;
    }

  private:
    // t < n * 2^64. Subtracting m * n, whose low word equals t's, never overflows even when n is
    // above 2^63, as adding it would.
    u64 Reduce(u128 t) const {
        const u64 m = static_cast<u64>(t) * inverse_;
        const u64 high = static_cast<u64>(t >> 64);
        const u64 mnHigh = static_cast<u64>((static_cast<u128>(m) * n_) >> 64);
        return high >= mnHigh ? high - mnHigh : high - mnHigh + n_;
    }

    u64 n_;
    u64 inverse_;
    u64 one_;
    u64 rSquared_;
};

bool IsStrongProbablePrime(const Montgomery& mont, u64 base, u64 odd, int twos) {
    u64 x = mont.Power(mont.From(base), odd);
    if (x == mont.One() || x == mont.MinusOne()) {
        return true;
    }
    for (int i = 1; i < twos; ++i) {
        x = mont.Multiply(x, x);
        if (x == mont.MinusOne()) {
            return true;
        }
    }
    return false;
}

bool IsPrimeBig(const mpz_class& n) {
    for (const u64 p : kSmallPrimes) {
        if (mpz_divisible_ui_p(n.get_mpz_t(), p) != 0) {
            return false;
        }
    }
    // With 24 rounds GMP runs exactly Baillie-PSW: no composite is known to pass it.
    return mpz_probab_prime_p(n.get_mpz_t(), 24) != 0;
}

bool IsPrimeWholeNumber(const std::string& digits) {
    u64 small = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), small);
    if (result.ec == std::errc{}) {
        return IsPrime64(small);
    }
    return IsPrimeBig(mpz_class(digits, 10));
}

} // namespace

bool IsPrime64(u64 n) {
    if (n < 2) {
        return false;
    }
    for (const u64 p : kSmallPrimes) {
        if (n % p == 0) {
            return n == p;
        }
    }
    if (n < kDecidedBySmallPrimes) {
        return true;
    }
    const Montgomery mont(n);
    const int twos = __builtin_ctzll(n - 1);
    const u64 odd = (n - 1) >> twos;
    for (const u64 base : kMillerRabinBases) {
        const u64 a = base % n;
        if (a != 0 && !IsStrongProbablePrime(mont, a, odd, twos)) {
            return false;
        }
    }
    return true;
}

Verdict JudgeNumber(std::string_view acceptedText, std::stop_token stop, const ProgressFn&) {
    const ExactNumber number = ReadExactNumber(acceptedText, SkippedBlanks::AlsoCarriageReturn);
    // With trailing zeros removed, a negative scale means a fraction and a positive one a
    // multiple of 10 that is at least 10: neither needs a test, whatever its length.
    if (number.digits.empty() || number.negative || number.scale != 0) {
        return Verdict::NotPrime;
    }
    if (number.digits.size() > kMaxCheckDigits) {
        return Verdict::TooLong;
    }
    if (stop.stop_requested()) {
        return Verdict::Stopped;
    }
    return IsPrimeWholeNumber(number.digits) ? Verdict::Prime : Verdict::NotPrime;
}

} // namespace zintrova
