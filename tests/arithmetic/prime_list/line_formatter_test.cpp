#include "arithmetic/prime_list/line_formatter.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace zintrova::test {
namespace {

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
} // namespace zintrova::test
