// What the list holds: exact bytes, line counts against known values of pi(x), checksums and a
// byte for byte comparison with the lists of an independent program.
#include "arithmetic/prime_list/prime_list.hpp"
#include "tests/support/list_files.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zintrova::test {
namespace {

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

// The POSIX cksum of a stream (CRC-32, polynomial 0x04C11DB7, the length appended), so that a
// reference value comes from `cksum` on another program's output. Lines and bytes are counted on
// the way, and nothing is held in memory.
class ListDigest {
  public:
    void Add(const char* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            Step(static_cast<std::uint8_t>(data[i]));
            lines_ += data[i] == '\n';
        }
        bytes_ += size;
    }
    std::uint64_t Lines() const { return lines_; }
    std::uint64_t Bytes() const { return bytes_; }
    std::uint32_t Cksum() const {
        ListDigest copy = *this;
        for (std::uint64_t n = bytes_; n != 0; n >>= 8)
            copy.Step(static_cast<std::uint8_t>(n));
        return ~copy.crc_;
    }

  private:
    static constexpr std::array<std::uint32_t, 256> kTable = [] {
        std::array<std::uint32_t, 256> table{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i << 24;
            for (int bit = 0; bit < 8; ++bit)
                c = (c & 0x80000000u) != 0 ? (c << 1) ^ 0x04C11DB7u : c << 1;
            table[i] = c;
        }
        return table;
    }();
    void Step(std::uint8_t byte) { crc_ = (crc_ << 8) ^ kTable[(crc_ >> 24) ^ byte]; }

    std::uint32_t crc_ = 0;
    std::uint64_t lines_ = 0;
    std::uint64_t bytes_ = 0;
};

ListDigest DigestOfFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> chunk(1 << 20);
    ListDigest digest;
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        digest.Add(chunk.data(), static_cast<std::size_t>(in.gcount()));
    }
    return digest;
}

TEST(ListDigest, MatchesCksumOfKnownTexts) {
    // As `printf ... | cksum` gives them.
    struct {
        std::string text;
        std::uint32_t cksum;
    } const cases[] = {{"", 4294967295u}, {"a", 1220704766u}, {" 2 \r\n 3 \r\n", 652537842u}};
    for (const auto& c : cases) {
        ListDigest digest;
        digest.Add(c.text.data(), c.text.size());
        EXPECT_EQ(digest.Cksum(), c.cksum) << '"' << c.text << '"';
    }
}

TEST(LineCounts, MatchPiOfPowersOfTenUpTo1e5) {
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE("bound 1e" + std::to_string(k));
        const double bound = std::stod("1e" + std::to_string(k));
        const std::string list = WriteAndRead(bound);
        EXPECT_EQ(static_cast<std::uint64_t>(std::count(list.begin(), list.end(), '\n')), kPi[k]);
        EXPECT_EQ(list.size(), ListBytesBelowPowerOfTen(k));
        EXPECT_GE(ListSizeUpperBound(bound), static_cast<double>(list.size()));
    }
}

struct DigestCase {
    int k; // the bound is 10^k
    std::uint32_t cksum;
};

void PrintTo(const DigestCase& c, std::ostream* out) {
    *out << "bound 1e" << c.k;
}

class WholeList : public ::testing::TestWithParam<DigestCase> {};

TEST_P(WholeList, HasPiLinesAndTheChecksumOfPrimesievesList) {
    const int k = GetParam().k;
    const double bound = std::stod("1e" + std::to_string(k));
    TempFolder folder;
    const ListResult result = WritePrimeList(folder.path(), bound);
    ASSERT_EQ(result.status, ListResult::Status::Written) << result.reason;
    const ListDigest digest = DigestOfFile(folder / "primes.txt");
    EXPECT_EQ(digest.Lines(), kPi[k]);
    EXPECT_EQ(digest.Bytes(), ListBytesBelowPowerOfTen(k));
    EXPECT_GE(ListSizeUpperBound(bound), static_cast<double>(digest.Bytes()));
    EXPECT_EQ(digest.Cksum(), GetParam().cksum);
}

// `primesieve 1e<k>-1 --print`, each line rewritten as " p \r\n", through `cksum`.
INSTANTIATE_TEST_SUITE_P(PowersOfTen, WholeList,
                         ::testing::Values(DigestCase{6, 2854831283u}, DigestCase{7, 4245838675u},
                                           DigestCase{8, 1837320429u}),
                         [](const auto& info) { return "Bound1e" + std::to_string(info.param.k); });

#ifndef _WIN32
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
#endif

} // namespace
} // namespace zintrova::test
