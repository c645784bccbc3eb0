#pragma once
// Primes that are 3 mod 8 and no square mod any odd prime below a bound: no discriminant made of
// those primes passes the genus test, and of -4, 8 and -8 only -8 does, so the table's cheap
// passes find nothing at the first level. gp makes them by the Chinese remainder theorem and a
// search upwards from 10^(digits - 1): nonresidues(digits, bound).

namespace zintrova::test {

inline constexpr const char* kNonResidues =
    "nonresidues(digits, b) = { my(m = Mod(3, 8), k, n);"
    " forprime(p = 3, b - 1, my(z = 2); while (kronecker(z, p) != -1, z++);"
    " m = chinese(m, Mod(z, p)));"
    " k = 10^(digits - 1) \\ m.mod; while (!ispseudoprime(n = lift(m) + k * m.mod), k++); n };\n";

} // namespace zintrova::test
