#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zintrova {

enum class Verdict { Prime, NotPrime, TooLong };

/// Longest whole number, in decimal digits, that JudgeNumber tests: a prime of this many digits
/// takes about one second on a 2-core build machine; the cost grows with the square of the
/// length or faster.
inline constexpr std::size_t kMaxCheckDigits = 4000;

/// For a text that ApplyCheckRules accepted: the verdict on the exact number read from it, never
/// on a rounded double. Zero, negative and fractional numbers are not prime, and neither is a
/// whole number ending in zeros, however long; any other whole number longer than
/// kMaxCheckDigits is TooLong rather than cut or rounded.
Verdict JudgeNumber(std::string_view acceptedText);

/// Exact for every n: small-prime division, then Miller-Rabin with a base set known to have no
/// strong pseudoprime below 2^64.
bool IsPrime64(std::uint64_t n);

} // namespace zintrova
