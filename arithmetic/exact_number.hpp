#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zintrova {

/// The number a text begins with, read by the same rules as ReadNumber but kept exact:
/// its value is (negative ? -1 : 1) x digits x 10^scale.
struct ExactNumber {
    bool negative = false;
    /// Significant decimal digits, without leading or trailing zeros; empty for zero.
    std::string digits;
    /// A typed exponent beyond +/-10^15 is held at that bound: no text is long enough for the
    /// difference to matter, and the value is never expanded, so an absurd exponent costs nothing.
    std::int64_t scale = 0;
};

/// The characters the reader skips wherever they stand. The check command also skips the
/// carriage return, because its numeric test lets one stand before and after the number: a
/// line copied out of a CRLF file must read as the number the test accepted.
enum class SkippedBlanks { SpaceTabLineFeed, AlsoCarriageReturn };

/// The given blanks are skipped everywhere; the longest leading number (sign, digits, one ".",
/// exponent E or D in either case) is read; a text without one reads as zero.
ExactNumber ReadExactNumber(std::string_view text,
                            SkippedBlanks skipped = SkippedBlanks::SpaceTabLineFeed);

/// Nearest double, ties to even; out of range gives +/-HUGE_VAL or a signed zero.
double ToDouble(const ExactNumber& number);

} // namespace zintrova
