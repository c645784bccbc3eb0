#pragma once
// The reduced forms a x^2 + b x y + c y^2 of a negative discriminant D = b^2 - 4ac, one for each
// class of forms, and their genera.

#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

namespace zintrova::prover {

struct Form {
    long a;
    long b;
    long c;
};

/// visit(a, b, c) for every reduced primitive form (a, b, c) of a discriminant with
/// |D| <= bound (-a < b <= a <= c, b >= 0 where a = c, gcd(a, b, c) = 1) whose c lies in
/// cs(a, b), a pair of the first and the last c: those of one D, or of all up to the bound.
template <typename Int, typename Cs, typename Visit>
void ForEachReducedForm(Int bound, Cs cs, Visit visit) {
    for (Int a = 1; 3 * a * a <= bound; ++a)
        for (Int b = -a + 1; b <= a; ++b) {
            const auto [first, last] = cs(a, b);
            if (last < first || last < a)
                continue;
            // gcd(a, b, c) = 1 for every c where gcd(a, b) = 1, as it is for most (a, b).
            const Int common = std::gcd(a, b < 0 ? -b : b);
            for (Int c = first < a ? a : first; c <= last; ++c)
                if (!(b < 0 && a == c) && (common == 1 || std::gcd(common, c) == 1))
                    visit(a, b, c);
        }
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
