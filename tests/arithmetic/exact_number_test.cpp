#include "arithmetic/exact_number.hpp"
#include "tests/support/shown_text.hpp"

#include <gtest/gtest.h>
#include <string>

namespace zintrova::test {
namespace {

constexpr std::int64_t kExponentBound = 1'000'000'000'000'000;

struct ExactCase {
    std::string text;
    bool negative;
    std::string digits;
    std::int64_t scale;
};

TEST(ReadExactNumber, KeepsSignDigitsAndPowerOfTenWithoutRounding) {
    const std::string zeros(100'000, '0');
    const ExactCase cases[] = {
        {"7", false, "7", 0},
        {"7.0", false, "7", 0},
        {"0.7e1", false, "7", 0},
        {"70e-1", false, "7", 0},
        {"700", false, "7", 2},
        {"0.050", false, "5", -2},
        {"-12.5", true, "125", -1},
        {"007.500", false, "75", -1},
        {"12e3", false, "12", 3},
        {"1 2 e 3", false, "12", 3},
        {"1d5", false, "1", 5},
        {"1e", false, "1", 0},
        {"1e+x", false, "1", 0},
        {"12abc", false, "12", 0},
        {"9007199254740997", false, "9007199254740997", 0},
        {"1e99999999999", false, "1", 99'999'999'999},
        {"1E-99999999999", false, "1", -99'999'999'999},
        {"7." + zeros, false, "7", 0},
        {zeros + "7", false, "7", 0},
        {"0." + zeros + "7", false, "7", -100'001},
        {"7" + zeros + "e-100000", false, "7", 0},
        // Absurd exponents are held at a bound instead of overflowing.
        {"1e" + std::string(100'000, '9'), false, "1", kExponentBound},
        {"-1e-" + std::string(100'000, '9'), true, "1", -kExponentBound},
        {"1" + zeros + "e" + std::string(30, '9'), false, "1", kExponentBound + 100'000},
        // Zero keeps its sign but no digits.
        {"0", false, "", 0},
        {"-0.000", true, "", 0},
        {"0e99999999999", false, "", 0},
        // No number at all.
        {"", false, "", 0},
        {"-", false, "", 0},
        {".e5", false, "", 0},
        {"abc", false, "", 0},
        {"\r7", false, "", 0},
    };
    for (const auto& c : cases) {
        const ExactNumber number = ReadExactNumber(c.text);
        EXPECT_EQ(number.negative, c.negative) << Shown(c.text);
        EXPECT_EQ(number.digits, c.digits) << Shown(c.text);
        EXPECT_EQ(number.scale, c.scale) << Shown(c.text);
    }
}

} // namespace
} // namespace zintrova::test
