#include "arithmetic/verdict/prime64.hpp"

#include <array>
#include <cmath>
#include <utility>

namespace zintrova {
namespace {

using u64 = std::uint64_t;
using u128 = unsigned __int128;

constexpr std::array<u64, 16> kSmallPrimes{2,  3,  5,  7,  11, 13, 17, 19,
                                           23, 29, 31, 37, 41, 43, 47, 53};
// Below 59^2 a number with no factor up to 53 has no factor at all.
constexpr u64 kDecidedByPrimesTo53 = 59 * 59;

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
    u64 Add(u64 a, u64 b) const {
        const u64 sum = a + b;
        return sum < a || sum >= n_ ? sum - n_ : sum;
    }
    u64 Subtract(u64 a, u64 b) const { return a >= b ? a - b : a - b + n_; }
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

bool IsStrongProbablePrimeBase2For64(const Montgomery& mont, u64 n) {
    const int twos = __builtin_ctzll(n - 1);
    u64 x = mont.Power(mont.From(2), (n - 1) >> twos);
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

// Jacobi symbol (a / n) for odd n.
int Jacobi(u64 a, u64 n) {
    int sign = 1;
    a %= n;
    while (a != 0) {
        const int twos = __builtin_ctzll(a);
        a >>= twos;
        if ((twos & 1) != 0 && (n % 8 == 3 || n % 8 == 5)) {
            sign = -sign;
        }
        std::swap(a, n);
        if (a % 4 == 3 && n % 4 == 3) {
            sign = -sign;
        }
        a %= n;
    }
    return n == 1 ? sign : 0;
}

bool IsSquare(u64 n) {
    auto root = static_cast<u64>(std::sqrt(static_cast<double>(n)));
    while (static_cast<u128>(root) * root > n) {
        --root;
    }
    while (static_cast<u128>(root + 1) * (root + 1) <= n) {
        ++root;
    }
    return root * root == n;
}

// The same extra strong Lucas test as for longer numbers, in Montgomery form; n has no factor
// below 59. A square has no P to test with.
bool IsExtraStrongLucasProbablePrimeFor64(const Montgomery& mont, u64 n) {
    if (IsSquare(n)) {
        return false;
    }
    u64 p = 3;
    for (int jacobi = Jacobi(p * p - 4, n); jacobi != -1; jacobi = Jacobi(p * p - 4, n)) {
        if (jacobi == 0) {
            return n == p + 2;
        }
        ++p;
    }
    const int twos = __builtin_ctzll(n + 1);
    const u64 odd = (n + 1) >> twos;
    const u64 montP = mont.From(p);
    const u64 montTwo = mont.From(2);
    u64 v = montP;
    u64 w = mont.Subtract(mont.Multiply(montP, montP), montTwo);
    for (int bit = 62 - __builtin_clzll(odd); bit >= 0; --bit) {
        if (((odd >> bit) & 1) != 0) {
            v = mont.Subtract(mont.Multiply(v, w), montP);
            w = mont.Subtract(mont.Multiply(w, w), montTwo);
        } else {
            w = mont.Subtract(mont.Multiply(v, w), montP);
            v = mont.Subtract(mont.Multiply(v, v), montTwo);
        }
    }
    if ((v == montTwo || v == n - montTwo) && mont.Add(w, w) == mont.Multiply(montP, v)) {
        return true;
    }
    for (int r = 0; r + 1 < twos; ++r) {
        if (v == 0) {
            return true;
        }
        v = mont.Subtract(mont.Multiply(v, v), montTwo);
    }
    return false;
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
    if (n < kDecidedByPrimesTo53) {
        return true;
    }
    // Baillie-PSW, which no composite below 2^64 passes.
    const Montgomery mont(n);
    return IsStrongProbablePrimeBase2For64(mont, n) &&
           IsExtraStrongLucasProbablePrimeFor64(mont, n);
}

} // namespace zintrova
