// Any bytes through both commands' rules, the reader and the exact verdict. Beyond "no crash,
// no hang", every input is checked against properties the rules promise.

#include "arithmetic/exact_number.hpp"
#include "arithmetic/number_entry.hpp"
#include "arithmetic/verdict/primality.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace zintrova;

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Whole numbers that fit a double exactly give one rounding at most: the reader must match it.
void CheckReaderAgainstPlainArithmetic(const ExactNumber& exact, double read) {
    constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (exact.digits.size() > 15 || exact.scale < -22 || exact.scale > 22) {
        return;
    }
    double value = 0;
    for (const char digit : exact.digits) {
        value = value * 10 + (digit - '0');
    }
    const double power = kPowersOfTen[exact.scale < 0 ? -exact.scale : exact.scale];
    value = exact.scale < 0 ? value / power : value * power;
    Require(read == (exact.negative ? -value : value));
}

bool IsPrimeBySquareRootWalk(std::uint64_t n) {
    if (n < 2) {
        return false;
    }
    for (std::uint64_t d = 2; d * d <= n; ++d) {
        if (n % d == 0) {
            return false;
        }
    }
    return true;
}

void CheckVerdict(std::string_view text, const ExactNumber& exact) {
    const bool whole = !exact.digits.empty() && !exact.negative && exact.scale == 0;
    // GMP's test on a few thousand digits can take a good part of a second by design; that
    // cost is measured in the bench, not here, where it would only slow the search.
    if (whole && exact.digits.size() > 300 && exact.digits.size() <= kMaxCheckDigits) {
        return;
    }
    const Verdict verdict = JudgeNumber(text);
    if (!whole) {
        Require(verdict == Verdict::NotPrime);
    } else if (exact.digits.size() > kMaxCheckDigits) {
        Require(verdict == Verdict::TooLong);
    } else if (exact.digits.size() <= 9) {
        Require((verdict == Verdict::Prime) == IsPrimeBySquareRootWalk(std::stoull(exact.digits)));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const double read = ReadNumber(text);
    Require(!std::isnan(read));
    const ExactNumber exact = ReadExactNumber(text);
    CheckReaderAgainstPlainArithmetic(exact, read);

    const EntryDecision check = ApplyCheckRules(text);
    Require((check.outcome == EntryOutcome::Ignored) == text.empty());
    if (!text.empty()) {
        const double checkRead = ReadCheckedNumber(text);
        Require(check.value == checkRead || (std::isnan(check.value) && std::isnan(checkRead)));
        // The check command's reading differs from the generate command's only by skipping
        // carriage returns.
        Require(text.find('\r') != std::string_view::npos || checkRead == read);
    }
    if (check.outcome == EntryOutcome::Accepted) {
        Require(!ContainsComma(text) && IsNumericText(text));
    }

    const EntryDecision generate = ApplyGenerateRules(text);
    Require((generate.outcome == EntryOutcome::Ignored) == text.empty());
    Require((generate.outcome == EntryOutcome::RefusedComma) == ContainsComma(text));
    if (generate.outcome == EntryOutcome::Accepted) {
        Require(generate.value >= 3 && generate.value == read);
    }

    // The verdict reads the text as the check command does, carriage returns skipped.
    CheckVerdict(text, ReadExactNumber(text, SkippedBlanks::AlsoCarriageReturn));
    return 0;
}
