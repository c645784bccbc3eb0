#pragma once

#include "arithmetic/progress.hpp"

#include <cstddef>
#include <stop_token>
#include <string_view>

namespace zintrova {

/// NotPrime covers every number that is not a prime: composites, and 0, 1, negative numbers and
/// fractions. Stopped: the caller asked the check to stop before it had a verdict.
enum class Verdict { Prime, NotPrime, TooLong, Stopped };

/// Longest whole number, in decimal digits, that JudgeNumber tests. The slowest case near this
/// length, 2^65536 + 1, whose Lucas test runs alone once its base-2 test has failed, takes about
/// 41 s on our build machine (bench/verdict_bench); the check can be stopped at any time, and
/// the cap keeps even the longest wait bounded.
inline constexpr std::size_t kMaxCheckDigits = 20000;

/// For a text that ApplyCheckRules accepted: the verdict on the exact number read from it, never
/// on a rounded double. Zero, negative and fractional numbers are not prime, and neither is a
/// whole number ending in zeros, however long; any other whole number longer than
/// kMaxCheckDigits is TooLong rather than cut or rounded.
/// Prime is proven below 2^64, and up to kMaxProofDigits wherever a prover is set (UseProver);
/// beyond that it is the Baillie-PSW verdict, which no known composite passes.
/// A stop request ends a long check within tens of milliseconds, with Stopped; progress, if
/// given, is called now and then on the calling thread.
Verdict JudgeNumber(std::string_view acceptedText, std::stop_token stop = {},
                    const ProgressFn& progress = {});

} // namespace zintrova
