#pragma once
// The elliptic-curve proof's tuning, in one place: the discriminants' table, the passes through
// it, the small primes that sort out the curve orders, and when a level shares its work. Each
// with what chose it; times are of one core unless said.

#include <array>
#include <cstddef>

namespace zintrova::prover {

// The table: the fundamental discriminants D < 0 with |D| at most kDiscriminantBound and at most
// kMostClasses classes. Enough that a level of 2,000 digits finds its primes well before the
// end, with class polynomials whose roots stay cheap to find.
inline constexpr int kDiscriminantBound = 120000;
inline constexpr int kMostClasses = 60;

// One pass through the table takes the D whose prime discriminants are all at most
// largestPrime in absolute value and whose class polynomial's factor over the genus field has
// at most mostDegree.
struct PassBound {
    int largestPrime;
    int mostDegree;
};
inline constexpr int kAnyDegree = 1 << 30;

// The passes through the discriminants but the last, which takes the rest and which only the
// first level makes: a root of a factor of degree 12 costs as much as some 150 square roots, so
// the small degrees come first for each bound on the primes, then the larger. At 1,000 digits,
// on three primes, the curves and the way down took 46 s on average, at most 47 s; with the
// passes by prime alone 57 s, at most 73 s. The passes by prime themselves (300, 1000, 3000),
// with a level below the first going back rather than rooting every prime of the table: 28 s on
// two cores at 1,000 digits, against gp's 65 s; the D of the primes below 300 first, whose
// thirty or so square roots serve them all: 6.8 s for the way down at 700 digits, not 21 s.
inline constexpr std::array<PassBound, 7> kPasses{{
    {300, 4},
    {1000, 4},
    {3000, 4},
    {300, 12},
    {1000, 12},
    {3000, 16},
    {3000, kAnyDegree},
}};

// The passes that a level below the first makes before it goes back: those of degree at most 12
// (and the next, kWiderFromBits). A level near the top that took a factor of degree 25 spent
// seconds on its root, where the level above finds another prime in a fraction of one. With
// kFirstPassBatches, on two cores, CPU time summed over six random 1,000-digit primes: 303 s with
// every pass of kPasses, 241 s with these; over six 500-digit primes 14.0 s and 13.9 s.
inline constexpr std::size_t kBoundedPasses = kPasses.size() - 2;

// From this many bits of its n, a level below the first makes the pass of degree at most 16 too
// before it goes back. Its pool of candidates is the table's, while the candidates that one
// prime q takes grow with the bits, so the higher a level the more often it swept the bounded
// passes in vain: on two random 2,000-digit primes, two cores, 64 and 103 of some 300 levels
// went back, and the proofs took 427 s and 652 s; with this pass from 5,000 bits 29 and 38
// levels, 365 s and 393 s (0.85, 0.60). With it at every level: 372 s and 411 s, but 1.19 of
// the time at 1,500 digits and from 0.86 to 1.07 on four primes of 1,000.
//
// The level just below the first makes that pass too, whatever its bits: going back to the first
// level costs the most, as it holds no tested prime in reserve and its next passes root the
// primes above 3,000 at the largest size. On two cores precprime(10^940) took 28.3 s, and 15.9 s
// with it; nextprime(10^820) 10.4 s and 8.3 s; twelve other numbers of 370 to 1,000 digits,
// random and special, 0.91 to 1.05 of the time they took.
inline constexpr double kWiderFromBits = 5000;

// The table and the rounds of larger discriminants after it that the first level, which has no
// level above to go back to, sweeps in every pass but the last before it takes D of any prime:
// nextprime(10^999), a non-residue mod 3 to 17, rooted 1,218 primes of the table and found no D;
// with two further rounds in the cheap passes first its first level took 3.4 s and 204 roots.
inline constexpr std::size_t kCheapRounds = 3;

// The first pass's batch, in batches: its D are made of the primes below 300 alone, whose
// thirty or so roots serve them all, and the more of their candidates are sorted together, the
// smaller the q tested first and the fewer the levels. 3 or 5 did as well on the primes above;
// 1, with the passes of any degree below the first level, 4% more over three of them, and at
// 500 digits the same. Below kSharedFromBits a level costs too little for it to count, and the
// first pass's batch is one.
inline constexpr double kFirstPassBatches = 3;

// The small primes taken out of each curve order m: those below 2^b, b = log2(bits^2) for n of
// `bits` bits, within [kFewestPrimeBits, kMostPrimeBits]. A larger bound costs more than it
// finds on a small n, and past 2^24 its remainder tree costs more than the tests it saves (with
// the passes by prime: 28 s on two cores at 1,000 digits).
inline constexpr double kFewestPrimeBits = 12;
inline constexpr unsigned kMostPrimeBits = 24;

// The chance that the rest of m is prime once the primes below B are out is about
// e^gamma ln B / ln m: a batch of candidates is about 1 / that, as many as one prime q takes, and
// at least kFewestInBatch.
inline constexpr double kEGamma = 1.78;
inline constexpr double kFewestInBatch = 4;

// Below this many bits of n, a level's work stays on one thread: the threads' start costs more
// than the work they share.
inline constexpr double kSharedFromBits = 400;

} // namespace zintrova::prover
