/*
 * Lists the reduced primitive forms of one negative discriminant and tells the genus of a form.
 * ReducedForms leaves the walk over a and b to the header's template and only solves for c. Genus
 * packs the signs of the characters into a mask, so forms with equal masks share a genus.
 */
#include "arithmetic/proof/prover/ecpp_forms.hpp"

#include <cstdlib>
#include <flint/ulong_extras.h>
#include <utility>

namespace zintrova::prover {

std::vector<Form> ReducedForms(std::int64_t d) {
    std::vector<Form> forms;
    ForEachReducedForm(
        static_cast<long>(-d),
        [d](long a, long b) {
            // b^2 - 4ac = d fixes c, so the range is that single c, or the empty (1, 0): for d =
            // -23, a = 2, b = 1 gives 24 / 8 = 3.
            const std::int64_t top = static_cast<std::int64_t>(b) * b - d;
            const long c = static_cast<long>(top / (4 * a));
            return top % (4 * a) == 0 ? std::pair(c, c) : std::pair(1L, 0L);
        },
        [&](long a, long b, long c) {
            forms.push_back({a, b, c});
        });
    return forms;
}

// Each character is read off one represented number m that is odd and prime to D; a primitive
// form represents many.
unsigned Genus(const Form& form, std::int64_t d, const std::vector<int>& primes) {
    for (long x = 0; x < 16; ++x)
        for (long y = -15; y < 16; ++y) {
            if (std::gcd(x, std::labs(y)) != 1)
                continue;
            const long m = form.a * x * x + form.b * x * y + form.c * y * y;
            if (m % 2 == 0 || std::gcd(m, static_cast<long>(-d)) != 1)
                continue;
            unsigned genus = 0;
            for (std::size_t i = 0; i < primes.size(); ++i) {
                const int p = primes[i];
                const long r = m % 8;
                const int character = p == -4   ? (m % 4 == 1 ? 1 : -1)
                                      : p == 8  ? (r == 1 || r == 7 ? 1 : -1)
                                      : p == -8 ? (r == 1 || r == 3 ? 1 : -1)
                                                : n_jacobi(m, static_cast<ulong>(std::abs(p)));
                // The characters multiply to 1 on such an m, so an even number of bits is set: for
                // d = -15 and primes {-3, 5}, the form (2, 1, 2) gives m = 437 and mask 3.
                if (character < 0)
                    genus |= 1u << i;
            }
            return genus;
        }
    return ~0u; // not reached for a primitive form
}

} // namespace zintrova::prover
