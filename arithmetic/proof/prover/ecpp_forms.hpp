#pragma once
// The reduced forms a x^2 + b x y + c y^2 of a negative discriminant D = b^2 - 4ac, one for each
// class of forms, and their genera. The class numbers of the table and the forms of one D come
// from the same loop over (a, b).

#include <cstdint>
#include <numeric>
#include <vector>

namespace zintrova::prover {

struct Form {
    long a;
    long b;
    long c;
};

/// Is (a, b, c), with -a < b <= a, a reduced primitive form: a <= c, b >= 0 where a = c, and
/// gcd(a, b, c) = 1?
template <typename Int> bool ReducedPrimitive(Int a, Int b, Int c) {
    return c >= a && !(b < 0 && a == c) && std::gcd(std::gcd(a, b < 0 ? -b : b), c) == 1;
}

/// visit(a, b) for every a and b that a reduced form of a discriminant with |D| <= bound has
/// (3 a^2 <= |D| and -a < b <= a); c follows from D.
template <typename Int, typename Visit> void ForEachReducedLead(Int bound, Visit visit) {
    for (Int a = 1; 3 * a * a <= bound; ++a)
        for (Int b = -a + 1; b <= a; ++b)
            visit(a, b);
}

/// The reduced primitive forms of D, as many as its class number.
std::vector<Form> ReducedForms(std::int64_t d);

/// Is the form's root real, or one of a conjugate pair (a, b) and (a, -b)?
inline bool RealRoot(const Form& form) {
    return form.b == 0 || form.b == form.a || form.c == form.a;
}

/// The genus of a primitive form of D: bit i set where the character of the prime discriminant
/// primes[i] (-4, 8, -8 or p* = +-p, whose product is D) is -1 on the numbers the form
/// represents.
unsigned Genus(const Form& form, std::int64_t d, const std::vector<int>& primes);

} // namespace zintrova::prover
