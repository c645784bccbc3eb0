#pragma once
// What the program and its prover say to each other, written and read by the same code on both
// sides: the command line, the question, the progress lines and the answer. No FLINT and no Qt,
// so that the program, the prover and their tests all build on it.
//
//   zintrova95-prover [PARENT_PID] [--threads N] [--certificate FILE] [--primo FILE] < NUMBER
//
// The question is the number in decimal and a line end, at most kMaxQuestionDigits digits. The
// last line out is the answer, one word: "prime" (proven), "composite" (proven not prime) or
// "unknown". Before it, while the elliptic-curve proof runs, come progress lines:
//
//   ecpp BITS AT LEVELS CURVES   n has BITS bits; the way down seeks a curve order for a number
//                                of AT bits (64 or fewer once it has reached the bottom), with
//                                LEVELS levels settled as it stands (a backtrack takes some
//                                back); CURVES curves are built
//   check                        every curve is built and the certificate's check runs
//
// at most one each kProgressInterval (the first, the first with a level settled and "check" at
// once), none longer than kMaxLineBytes, and a line the same as the one before where the state
// has stood for a while, so that one comes at least each second. The Jacobi-sum test and the
// shortcuts write none.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zintrova {

/// Longer than any number the program asks about; anything longer is not a number for the
/// prover, which answers "unknown" at once.
inline constexpr std::size_t kMaxQuestionDigits = 4096;

/// Far longer than any line of a prover's: the reader refuses a longer one.
inline constexpr std::size_t kMaxLineBytes = 128;

/// A few lines a second are enough for a bar, and a level of a short proof takes a few
/// milliseconds: a line for each would be a stream for the program to read.
inline constexpr std::chrono::milliseconds kProgressInterval{200};

/// What the prover is started with, after its own name.
struct ProverOptions {
    /// The program's process id, by which the prover on Linux checks that its parent is still
    /// the one that started it; empty for none.
    std::string parent;
    /// The threads the proof may use; 0, the default, as many as it finds cores for.
    unsigned threads = 0;
    /// Where the certificate goes, in gp's primecert form; empty for none.
    std::string certificate;
    /// Where the same certificate goes in Primo's text form; empty for none.
    std::string primo;
    bool operator==(const ProverOptions&) const = default;
};

/// The most threads --threads takes: far beyond any machine's use to the proof.
inline constexpr unsigned kMaxProverThreads = 1024;

/// The command line for `options`, without the program's name.
std::vector<std::string> ProverArguments(const ProverOptions& options);
/// The options of a command line without the program's name, in any order; nullopt for one the
/// prover does not understand.
std::optional<ProverOptions> ReadProverArguments(std::span<const char* const> arguments);
/// What the prover writes on standard error for a command line it does not understand.
extern const char* const kProverUsage;

/// The question as it goes to the prover's standard input.
std::string QuestionLine(std::string_view digits);
/// Reads the question one character at a time from `next`, which gives EOF at the end: its
/// digits, or nullopt as soon as it is no number for the prover (empty, something other than a
/// digit, or too long), without reading the rest.
std::optional<std::string> ReadQuestion(const std::function<int()>& next);

enum class ProverAnswer { Prime, Composite, Unknown };

/// The answer's word, without its line end.
std::string_view AnswerWord(ProverAnswer answer);
/// The answer that a last line, without its line end, says; nullopt for a word no prover writes.
std::optional<ProverAnswer> ReadAnswer(std::string_view line);

/// How far the prover's elliptic-curve proof has come, as its progress lines tell it.
struct ProverReport {
    std::uint32_t bits = 0;      // n's
    std::uint32_t levelBits = 0; // the number the way down is at; 64 or fewer once it is done
    std::uint32_t levels = 0;    // levels of the way down as it stands
    std::uint32_t curves = 0;    // curves built
    bool checking = false;       // the certificate's check runs
    bool operator==(const ProverReport&) const = default;
};

/// The progress line that tells `report`, with its line end: "check" once the check runs.
std::string ProgressLine(const ProverReport& report);

/// Takes a progress line, without its line end, into `report`: "check" marks the check begun and
/// keeps the rest. False, and `report` as it was, for anything else.
bool ApplyProgressLine(std::string_view line, ProverReport& report);

} // namespace zintrova
