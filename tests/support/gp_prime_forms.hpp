#pragma once
// gp functions that make the primes of particular forms the proof's suites need.

namespace zintrova::test {

// Primes that are 3 mod 8 and no square mod any odd prime below a bound: no discriminant made of
// those primes passes the genus test, and of -4, 8 and -8 only -8 does, so the table's cheap
// passes find nothing at the first level. gp makes them by the Chinese remainder theorem and a
// search upwards from 10^(digits - 1): nonresidues(digits, bound).
inline constexpr const char* kNonResidues =
    "nonresidues(digits, b) = { my(m = Mod(3, 8), k, n);"
    " forprime(p = 3, b - 1, my(z = 2); while (kronecker(z, p) != -1, z++);"
    " m = chinese(m, Mod(z, p)));"
    " k = 10^(digits - 1) \\ m.mod; while (!ispseudoprime(n = lift(m) + k * m.mod), k++); n };\n";

// Primes just past 2^64 for which gp's qfbcornacchia shows an order of the curves for D whose
// part above the primes below 2^12 is a prime q below 2^64 and above the bound: cm(d, k) for
// d = -3 (the first discriminant tried and, alone, a whole batch of candidates for such an n)
// or -4 (for n = 2 mod 3), with k = 3 or 12.
inline constexpr const char* kSmallCmPrimes =
    "suits(n, d) = { my(r = qfbcornacchia(-d, 4*n), u, v, ts, m, s, q);"
    " if (type(r) != \"t_VEC\", return(0)); u = r[1]; v = r[2];"
    " ts = if (d == -3, [u, -u, (u + 3*v)/2, -(u + 3*v)/2, (u - 3*v)/2, -(u - 3*v)/2],"
    " [u, -u, 2*v, -2*v]);"
    " for (i = 1, #ts, m = n + 1 - ts[i]; s = 1;"
    " forprime (p = 2, 2^12, while (m % p == 0, m /= p; s *= p));"
    " if (s > 1 && m < 2^64 && m > (sqrtnint(n, 4) + 2)^2 && isprime(m), return(1)));"
    " 0 };\n"
    "cm(d, k) = { my(n = 2^64); while (1, n = nextprime(n + 1);"
    " if (n % k == (if (d == -3, 1, 5)) && suits(n, d), return(n))) };\n";

} // namespace zintrova::test
