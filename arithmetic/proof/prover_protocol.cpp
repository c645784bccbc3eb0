/*
 * Turns the prover's command line, question, progress and answer into text and back. Writers and
 * readers share the word constants below, so a changed word changes on both sides at once. The
 * readers are strict: a line or argument list must match as a whole, and a bad one yields nullopt
 * or false instead of a partial result. No state is kept between calls; progress accumulates in
 * the ProverReport that the caller passes to ApplyProgressLine.
 */
#include "arithmetic/proof/prover_protocol.hpp"

#include <array>
#include <charconv>
#include <cstdio>

namespace zintrova {

namespace {

constexpr std::string_view kThreads = "--threads";
constexpr std::string_view kCertificate = "--certificate";
constexpr std::string_view kPrimo = "--primo";

constexpr std::string_view kPrime = "prime";
constexpr std::string_view kComposite = "composite";
constexpr std::string_view kUnknown = "unknown";

// The trailing space belongs to the prefix: "ecpp12" does not match, and the first field starts
// right after it.
constexpr std::string_view kEcpp = "ecpp ";
constexpr std::string_view kCheck = "check";

// Digits only, no sign, no leading space: from_chars alone would take "-1" and stop short of
// "12x".
bool ReadUnsigned(std::string_view field, std::size_t most_digits, std::uint32_t& value) {
    if (field.empty() || field.size() > most_digits ||
        field.find_first_not_of("0123456789") != field.npos)
        return false;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    return error == std::errc{} && end == field.data() + field.size();
}

// A count of up to seven digits: more than any proof's bits or levels, and far from overflow.
bool ReadCount(std::string_view field, std::uint32_t& value) {
    return ReadUnsigned(field, 7, value);
}

// Leading zeros count towards the four digits: "0008" gives 8, "00008" is refused. `threads` is
// written only once the range has been checked.
bool ReadThreads(std::string_view field, unsigned& threads) {
    std::uint32_t value = 0;
    if (!ReadUnsigned(field, 4, value) || value == 0 || value > kMaxProverThreads)
        return false;
    threads = value;
    return true;
}

} // namespace

const char* const kProverUsage =
    "usage: zintrova95-prover [PARENT_PID] [--threads N] [--certificate FILE] [--primo FILE] "
    "< NUMBER\n";

std::vector<std::string> ProverArguments(const ProverOptions& options) {
    std::vector<std::string> arguments;
    if (!options.parent.empty())
        arguments.push_back(options.parent);
    // The default 0 is told by leaving the option out, since ReadThreads refuses a 0.
    if (options.threads != 0) {
        arguments.emplace_back(kThreads);
        arguments.push_back(std::to_string(options.threads));
    }
    if (!options.certificate.empty()) {
        arguments.emplace_back(kCertificate);
        arguments.push_back(options.certificate);
    }
    if (!options.primo.empty()) {
        arguments.emplace_back(kPrimo);
        arguments.push_back(options.primo);
    }
    return arguments;
}

std::optional<ProverOptions> ReadProverArguments(std::span<const char* const> arguments) {
    ProverOptions options;
    bool parentGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        const bool valued = argument == kThreads || argument == kCertificate || argument == kPrimo;
        // Keeps each ++i below inside the span: an option that needs a value cannot come last.
        if (valued && i + 1 == arguments.size())
            return std::nullopt;
        if (argument == kThreads) {
            if (!ReadThreads(arguments[++i], options.threads))
                return std::nullopt;
        } else if (argument == kCertificate) {
            // The next argument is taken as the value even if it looks like an option, and a
            // repeated option overwrites the earlier value.
            options.certificate = arguments[++i];
            if (options.certificate.empty())
                return std::nullopt;
        } else if (argument == kPrimo) {
            options.primo = arguments[++i];
            if (options.primo.empty())
                return std::nullopt;
        } else if (argument.starts_with("--") || parentGiven) {
            return std::nullopt;
        } else {
            options.parent = argument;
            // A flag of its own, because an empty argument also takes the parent's place and
            // leaves options.parent empty.
            parentGiven = true;
        }
    }
    return options;
}

std::string QuestionLine(std::string_view digits) {
    return std::string(digits) + '\n';
}

std::optional<std::string> ReadQuestion(const std::function<int()>& next) {
    std::string digits;
    for (int c = next(); c != EOF && c != '\n'; c = next()) {
        // The size is tested before the push, so exactly kMaxQuestionDigits digits pass if a line
        // end or EOF follows.
        if (c < '0' || c > '9' || digits.size() == kMaxQuestionDigits)
            return std::nullopt;
        digits.push_back(static_cast<char>(c));
    }
    if (digits.empty())
        return std::nullopt;
    return digits;
}

std::string_view AnswerWord(ProverAnswer answer) {
    switch (answer) {
    case ProverAnswer::Prime:
        return kPrime;
    case ProverAnswer::Composite:
        return kComposite;
    case ProverAnswer::Unknown:
        break;
    }
    return kUnknown;
}

std::optional<ProverAnswer> ReadAnswer(std::string_view line) {
    for (const ProverAnswer answer :
         {ProverAnswer::Prime, ProverAnswer::Composite, ProverAnswer::Unknown})
        if (line == AnswerWord(answer))
            return answer;
    return std::nullopt;
}

std::string ProgressLine(const ProverReport& report) {
    if (report.checking)
        return std::string(kCheck) + '\n';
    return std::string(kEcpp) + std::to_string(report.bits) + ' ' +
           std::to_string(report.levelBits) + ' ' + std::to_string(report.levels) + ' ' +
           std::to_string(report.curves) + '\n';
}

bool ApplyProgressLine(std::string_view line, ProverReport& report) {
    if (line == kCheck) {
        report.checking = true;
        return true;
    }
    if (!line.starts_with(kEcpp))
        return false;
    line.remove_prefix(kEcpp.size());
    // Fields apart by one space each, and none more.
    std::array<std::uint32_t, 4> counts{};
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const std::size_t space = line.find(' ');
        // A space must follow every field but the last: "500 400 3" fails at i = 2 for want of
        // one, "500 400 3 2 1" at i = 3 for having one.
        if ((space == line.npos) != (i + 1 == counts.size()))
            return false;
        if (!ReadCount(line.substr(0, space), counts[i]))
            return false;
        // Without the npos case, space + 1 would wrap to 0 and remove nothing.
        line.remove_prefix(space == line.npos ? line.size() : space + 1);
    }
    const auto [bits, levelBits, levels, curves] = counts;
    if (bits == 0 || levelBits > bits)
        return false;
    // Assigned whole and only after every check, so a refused line leaves the report untouched. It
    // also resets `checking` to false.
    report = {bits, levelBits, levels, curves, false};
    return true;
}

} // namespace zintrova
