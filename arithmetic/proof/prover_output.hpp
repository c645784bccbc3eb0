#pragma once

#include "arithmetic/proof/prover_protocol.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zintrova {

/// The prover's standard output as it comes, in pieces of any size: its progress lines, then its
/// answer as the last line. Whatever the prover writes, this holds at most one line of
/// kMaxProverLine bytes and the latest report.
class ProverOutput {
  public:
    static constexpr std::size_t kMaxProverLine = kMaxLineBytes;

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
