#pragma once

// The plain trial-division walk the program was first written with. It is far too slow for
// real use, and wrong for fractions and for whole numbers beyond 2^53, but it is the reference
// the fast verdict must agree with on every whole number it can reach.

#include <cmath>
#include <cstdint>

namespace zintrova::test {

inline bool IsWholeQuotient(double n, double d) {
    const double q = n / d;
    return std::floor(q) == q;
}

inline bool IsPrimeByTrialDivision(double n) {
    if (n < 2) {
        return false;
    }
    // A 64-bit counter never wraps for any n the walk can finish.
    for (std::uint64_t d = 2; static_cast<double>(d) < n; ++d) {
        if (IsWholeQuotient(n, static_cast<double>(d))) {
            return false;
        }
    }
    return true;
}

} // namespace zintrova::test
