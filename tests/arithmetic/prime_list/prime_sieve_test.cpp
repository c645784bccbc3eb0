#include "arithmetic/prime_list/prime_sieve.hpp"
#include "arithmetic/verdict/prime64.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace zintrova::test {
namespace {

// The sieve far from zero, where a list would start after a jump: one segment reached directly,
// then the next one by carrying on, each number checked against IsPrime64's verdict.
struct FarCase {
    const char* name;
    std::uint64_t last;
};

void PrintTo(const FarCase& c, std::ostream* out) {
    *out << c.name << " (last " << c.last << ")";
}

// Every number the sieve marks prime in its current segment, up to `last`.
std::set<std::uint64_t> MarkedPrimes(const PrimeSieve& sieve, std::uint64_t last) {
    std::set<std::uint64_t> marked;
    for (std::size_t w = 0; w < sieve.Words(); ++w)
        for (std::uint64_t word = sieve.Word(w); word != 0; word &= word - 1) {
            const std::uint64_t n =
                sieve.WordBase(w) + PrimeSieve::kBitOffsets[std::countr_zero(word)];
            if (n <= last)
                marked.insert(n);
        }
    return marked;
}

void ExpectSegmentMatchesIsPrime64(const PrimeSieve& sieve, std::uint64_t index,
                                   std::uint64_t last) {
    SCOPED_TRACE("segment " + std::to_string(index));
    const std::set<std::uint64_t> marked = MarkedPrimes(sieve, last);
    const std::uint64_t first = index * PrimeSieve::kSegmentSpan;
    const std::uint64_t end = std::min(last, first + (PrimeSieve::kSegmentSpan - 1));
    std::uint64_t primes = 0;
    std::vector<std::uint64_t> wrong; // a readable failure rather than thousands of lines
    // 2, 3 and 5 are the caller's, and the wheel stores no other multiple of them.
    for (std::uint64_t n = first;; ++n) {
        if (n % 2 != 0 && n % 3 != 0 && n % 5 != 0) {
            const bool prime = IsPrime64(n);
            primes += prime;
            if ((marked.count(n) == 1) != prime)
                wrong.push_back(n);
        }
        if (n == end)
            break;
    }
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " numbers marked wrongly, the first "
                               << wrong.front()
                               << (IsPrime64(wrong.front()) ? ", a prime left out"
                                                            : ", a composite marked prime");
    EXPECT_EQ(marked.size(), primes);
    EXPECT_GT(primes, 0u);
    if (!marked.empty()) {
        EXPECT_GE(*marked.begin(), first);
        EXPECT_LE(*marked.rbegin(), end);
    }
}

class FarSegments : public ::testing::TestWithParam<FarCase> {};

TEST_P(FarSegments, MatchIsPrime64) {
    const std::uint64_t last = GetParam().last;
    PrimeSieve sieve(last);
    const std::uint64_t lastSegment = sieve.Segments() - 1;
    ASSERT_EQ(lastSegment, last / PrimeSieve::kSegmentSpan);
    sieve.Sieve(lastSegment - 1);
    ExpectSegmentMatchesIsPrime64(sieve, lastSegment - 1, last);
    sieve.Sieve(lastSegment);
    ExpectSegmentMatchesIsPrime64(sieve, lastSegment, last);
}

// The last numbers fall at different places in their segments; the largest accepted one ends
// the range, where the sieving primes reach 2^32.
INSTANTIATE_TEST_SUITE_P(Offsets, FarSegments,
                         ::testing::Values(FarCase{"Near1e12", UINT64_C(1000000000039)},
                                           FarCase{"Near1e15", UINT64_C(1000000000000037)},
                                           FarCase{"Near2To50", (UINT64_C(1) << 50) + 4321},
                                           FarCase{"LargestAccepted", PrimeSieve::kLargestLast}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zintrova::test
