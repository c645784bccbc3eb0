#pragma once
// The discriminants the elliptic-curve proof tries: the fundamental discriminants D < 0 up to a
// bound, each with its class number h (the degree of its class polynomial, which the way up
// must split mod N) and its prime discriminants (for the genus test and the square root of D
// mod N, both from the square roots of the primes alone).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zintrova::prover {

struct Discriminant {
    std::int64_t d;          // negative
    int h;                   // class number
    std::vector<int> primes; // prime discriminants whose product is d: -4, 8, -8, or p* = +-p
};

/// The fundamental discriminants with |D| <= kDiscriminantBound and h <= kMostClasses
/// (ecpp_tuning.hpp), by the degree of the class polynomial's factor over the genus field, then
/// by class number, then by |D|: the cheaper roots first. Counted once, on the first call.
const std::vector<Discriminant>& Discriminants();

/// The discriminants beyond the table, for a search that has run through it and must go on:
/// round r >= 1 holds those with |D| up to 2^r times the table's bound and h up to 2^r times its
/// most classes that no round before held, sorted as the table is; round 0 is the table.
/// Counted once for each round, on its first call.
const std::vector<Discriminant>& MoreDiscriminants(std::size_t round);

/// The prime discriminants whose product is -absD, a fundamental discriminant.
std::vector<int> PrimeDiscriminants(int absD);

/// The class number of every D <= bound (0 for those that are not discriminants): the number
/// of reduced primitive forms (a, b, c) with b^2 - 4ac = D. For the table and its tests.
std::vector<int> ClassNumbers(int bound);

} // namespace zintrova::prover
