// What the list holds: exact bytes, line counts against known values of pi(x), and a byte for
// byte comparison with the list of an independent program.
#include "arithmetic/prime_lines.hpp"
#include "arithmetic/prime_list.hpp"
#include "list_test_support.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace zintrova {
namespace {

using test::FirstDifference;
using test::ReadFile;
using test::TempFolder;

std::string WriteAndRead(double bound) {
    TempFolder folder;
    const ListResult result = WritePrimeList(folder.path(), bound);
    EXPECT_EQ(result.status, ListResult::Status::Written) << result.reason;
    return ReadFile(folder / "primes.txt");
}

struct ExactCase {
    double bound;
    std::string bytes;
};

void PrintTo(const ExactCase& c, std::ostream* out) {
    *out << "bound " << c.bound;
}

// A test name for a bound: 11.5 becomes Bound11_5.
std::string BoundName(double bound) {
    char text[32];
    std::snprintf(text, sizeof text, "Bound%.10g", bound);
    std::string name = text;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == '.' || c == '+'; }, '_');
    return name;
}

class ExactBytes : public ::testing::TestWithParam<ExactCase> {};

TEST_P(ExactBytes, BoundIsExclusiveAndFractionalBoundTakesWholeNumbersBelow) {
    EXPECT_EQ(WriteAndRead(GetParam().bound), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(SmallBounds, ExactBytes,
                         ::testing::Values(ExactCase{3, "\x20\x32\x20\x0D\x0A"},
                                           ExactCase{10,
                                                     "\x20\x32\x20\x0D\x0A\x20\x33\x20\x0D\x0A"
                                                     "\x20\x35\x20\x0D\x0A\x20\x37\x20\x0D\x0A"},
                                           ExactCase{11, " 2 \r\n 3 \r\n 5 \r\n 7 \r\n"},
                                           ExactCase{11.5, " 2 \r\n 3 \r\n 5 \r\n 7 \r\n 11 \r\n"},
                                           ExactCase{12, " 2 \r\n 3 \r\n 5 \r\n 7 \r\n 11 \r\n"}),
                         [](const auto& info) { return BoundName(info.param.bound); });

// pi(10^k): the number of primes below 10^k.
constexpr std::array<std::uint64_t, 9> kPi = {0, 4, 25, 168, 1229, 9592, 78498, 664579, 5761455};

// Each prime with d digits takes d + 4 bytes.
std::uint64_t ListBytesBelowPowerOfTen(int k) {
    std::uint64_t bytes = 0;
    for (int d = 1; d <= k; ++d)
        bytes += (d + 4) * (kPi[d] - kPi[d - 1]);
    return bytes;
}

void ExpectCountsForPowerOfTen(int k) {
    SCOPED_TRACE("bound 1e" + std::to_string(k));
    const double bound = std::stod("1e" + std::to_string(k));
    const std::string list = WriteAndRead(bound);
    EXPECT_EQ(static_cast<std::uint64_t>(std::count(list.begin(), list.end(), '\n')), kPi[k]);
    EXPECT_EQ(list.size(), ListBytesBelowPowerOfTen(k));
    EXPECT_GE(ListSizeUpperBound(bound), static_cast<double>(list.size()));
}

TEST(LineCounts, MatchPiOfPowersOfTenUpTo1e7) {
    for (int k = 1; k <= 7; ++k)
        ExpectCountsForPowerOfTen(k);
}

TEST(LineCounts, MatchPiOf1e8) {
    ExpectCountsForPowerOfTen(8);
}

// The list Debian's primesieve prints for the same range, in our line layout.
std::string PrimesieveList(std::uint64_t last) {
    const std::string command =
        std::string(ZINTROVA_PRIMESIEVE) + " " + std::to_string(last) + " --print";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return {};
    std::string list;
    char line[64];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string digits = line;
        while (!digits.empty() && (digits.back() == '\n' || digits.back() == '\r'))
            digits.pop_back();
        list.append(" ").append(digits).append(" \r\n");
    }
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return list;
}

class AgainstPrimesieve : public ::testing::TestWithParam<double> {};

TEST_P(AgainstPrimesieve, SameBytesAsTheReformattedList) {
    if (std::string(ZINTROVA_PRIMESIEVE).empty())
        GTEST_SKIP() << "primesieve is not installed";
    const double bound = GetParam();
    const std::string expected = PrimesieveList(static_cast<std::uint64_t>(std::ceil(bound)) - 1);
    ASSERT_FALSE(expected.empty());
    const std::string actual = WriteAndRead(bound);
    EXPECT_TRUE(actual == expected) << FirstDifference(actual, expected);
}

// Around the squares of the first primes that are not sieved by the repeating patterns; around
// the end of the first segment (983,039); a prime bound and the number after it; just into the
// second chunk of four segments (3,932,160 on), the first one the second thread sieves; and far
// enough for ten segments, sieved by both threads in turn.
INSTANTIATE_TEST_SUITE_P(Bounds, AgainstPrimesieve,
                         ::testing::Values(1369, 1370, 983040, 983042.5, 999983, 999984, 3932162,
                                           1e7),
                         [](const auto& info) { return BoundName(info.param); });

TEST(LineFormatter, WritesEachNumberLikeToString) {
    // In sequence, so that kept leading digits must be rebuilt when they change and only then.
    const std::uint64_t numbers[] = {2,
                                     9,
                                     10,
                                     9999,
                                     10000,
                                     10001,
                                     19999,
                                     20000,
                                     99999,
                                     100000,
                                     123456789,
                                     999999999,
                                     1000000000,
                                     1000000007,
                                     4294967311,
                                     UINT64_MAX / 10,
                                     UINT64_MAX - 58,
                                     UINT64_MAX};
    LineFormatter format;
    for (std::uint64_t n : numbers) {
        char buffer[LineFormatter::kMaxLine + LineFormatter::kSlack];
        const char* end = format.Append(buffer, n);
        std::string expected = " ";
        expected.append(std::to_string(n)).append(" \r\n");
        EXPECT_EQ(std::string(static_cast<const char*>(buffer), end), expected);
    }
}

} // namespace
} // namespace zintrova
