#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zintrova {

/// How far the prover's elliptic-curve proof has come, as its progress lines tell it (their
/// form is at the top of prover_main.cpp).
struct ProverReport {
    std::uint32_t bits = 0;      // n's
    std::uint32_t levelBits = 0; // the number the way down is at; 64 or fewer once it is done
    std::uint32_t levels = 0;    // levels of the way down as it stands
    std::uint32_t curves = 0;    // curves built
    bool checking = false;       // the certificate's check runs
    bool operator==(const ProverReport&) const = default;
};

/// Takes a progress line, without its line end, into `report`: "check" marks the check begun and
/// keeps the rest. False, and `report` as it was, for anything else.
bool ApplyProgressLine(std::string_view line, ProverReport& report);

/// The prover's standard output as it comes, in pieces of any size: its progress lines, then its
/// answer as the last line. Whatever the prover writes, this holds at most one line of
/// kMaxProverLine bytes and the latest report.
class ProverOutput {
  public:
    // Far longer than any line of a prover's.
    static constexpr std::size_t kMaxProverLine = 128;

    void Add(std::string_view bytes);
    /// The output has ended: a last line without its line end counts too.
    void End();

    /// Not a prover's output: a line too long, or a line before the last that is no progress
    /// line. Nothing it says is believed.
    bool broken() const { return broken_; }
    /// The latest progress, if any was told, and how many progress lines told it.
    const std::optional<ProverReport>& report() const { return report_; }
    std::uint64_t reports() const { return reports_; }
    /// The last line, once the output has ended; empty where it is broken or has none.
    std::string answer() const;

  private:
    void Line(std::string_view line);

    std::string pending_;             // the line being read
    std::optional<std::string> last_; // a line that was no progress line, which must be the last
    std::optional<ProverReport> report_;
    std::uint64_t reports_ = 0;
    bool broken_ = false;
    bool ended_ = false;
};

} // namespace zintrova
