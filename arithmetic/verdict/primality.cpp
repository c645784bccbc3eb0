#include "arithmetic/verdict/primality.hpp"

#include "arithmetic/exact_number.hpp"
#include "arithmetic/proof/prime_proof.hpp"
#include "arithmetic/verdict/prime64.hpp"
#include "arithmetic/verdict/probable_prime.hpp"

#include <charconv>
#include <cstdint>
#include <gmpxx.h>
#include <string>
#include <utility>

namespace zintrova {
namespace {

// The probable-prime test's share of the bar when a proof follows it.
constexpr double kTestShareBeforeProof = 0.02;

Verdict JudgeWholeNumber(const std::string& digits, std::stop_token stop,
                         const ProgressFn& progress) {
    std::uint64_t small = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), small);
    if (result.ec == std::errc{}) {
        return IsPrime64(small) ? Verdict::Prime : Verdict::NotPrime;
    }
    const mpz_class n(digits, 10);
    const bool proven = digits.size() <= kMaxProofDigits;
    // A number short enough to prove passes the probable-prime test in milliseconds: nearly all
    // of the bar belongs to the proof.
    ProgressFn testProgress = progress;
    if (proven && progress) {
        testProgress = [&progress](double done) { progress(done * kTestShareBeforeProof); };
    }
    switch (IsBailliePswProbablePrime(n, stop, testProgress)) {
    case TestOutcome::ProbablePrime:
        break;
    case TestOutcome::Composite:
        return Verdict::NotPrime;
    case TestOutcome::Stopped:
        return Verdict::Stopped;
    }
    if (!proven) {
        return Verdict::Prime;
    }
    ProgressFn proofProgress;
    if (progress) {
        proofProgress = [&progress](double done) {
            progress(kTestShareBeforeProof + done * (1 - kTestShareBeforeProof));
        };
    }
    switch (ProvePrime(n, std::move(stop), proofProgress)) {
    case ProofOutcome::Proven:
    case ProofOutcome::Unknown: // the probable-prime verdict stands
        return Verdict::Prime;
    case ProofOutcome::Composite: // a pseudoprime to Baillie-PSW, the first known
        return Verdict::NotPrime;
    case ProofOutcome::Stopped:
        break;
    }
    return Verdict::Stopped;
}

} // namespace

Verdict JudgeNumber(std::string_view acceptedText, std::stop_token stop,
                    const ProgressFn& progress) {
    const ExactNumber number = ReadExactNumber(acceptedText, SkippedBlanks::AlsoCarriageReturn);
    // With trailing zeros removed, a negative scale means a fraction and a positive one a
    // multiple of 10 that is at least 10: neither needs a test, whatever its length.
    if (number.digits.empty() || number.negative || number.scale != 0) {
        return Verdict::NotPrime;
    }
    if (number.digits.size() > kMaxCheckDigits) {
        return Verdict::TooLong;
    }
    if (stop.stop_requested()) {
        return Verdict::Stopped;
    }
    return JudgeWholeNumber(number.digits, std::move(stop), progress);
}

} // namespace zintrova
