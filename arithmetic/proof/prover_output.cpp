#include "arithmetic/proof/prover_output.hpp"

#include <array>
#include <charconv>

namespace zintrova {

namespace {

// A count of up to seven digits: more than any proof's bits or levels, and far from overflow.
bool ReadCount(std::string_view field, std::uint32_t& value) {
    if (field.empty() || field.size() > 7 || field.find_first_not_of("0123456789") != field.npos)
        return false;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    return error == std::errc{} && end == field.data() + field.size();
}

} // namespace

bool ApplyProgressLine(std::string_view line, ProverReport& report) {
    if (line == "check") {
        report.checking = true;
        return true;
    }
    constexpr std::string_view kEcpp = "ecpp ";
    if (!line.starts_with(kEcpp))
        return false;
    line.remove_prefix(kEcpp.size());
    // Fields apart by one space each, and none more.
    std::array<std::uint32_t, 4> counts{};
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const std::size_t space = line.find(' ');
        if ((space == line.npos) != (i + 1 == counts.size()))
            return false;
        if (!ReadCount(line.substr(0, space), counts[i]))
            return false;
        line.remove_prefix(space == line.npos ? line.size() : space + 1);
    }
    const auto [bits, levelBits, levels, curves] = counts;
    if (bits == 0 || levelBits > bits)
        return false;
    report = {bits, levelBits, levels, curves, false};
    return true;
}

void ProverOutput::Add(std::string_view bytes) {
    while (!broken_ && !bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view part = bytes.substr(0, end);
        if (pending_.size() + part.size() > kMaxProverLine) {
            broken_ = true;
            pending_.clear();
            return;
        }
        pending_.append(part);
        if (end == bytes.npos)
            return;
        Line(pending_);
        pending_.clear();
        bytes.remove_prefix(end + 1);
    }
}

void ProverOutput::End() {
    if (!ended_ && !broken_ && !pending_.empty())
        Line(pending_);
    pending_.clear();
    ended_ = true;
}

std::string ProverOutput::answer() const {
    return ended_ && !broken_ && last_ ? *last_ : std::string();
}

void ProverOutput::Line(std::string_view line) {
    // The prover for Windows writes its lines in text mode.
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    if (last_) {
        broken_ = true; // a line after the one that had to be the last
        return;
    }
    ProverReport report = report_.value_or(ProverReport{});
    if (ApplyProgressLine(line, report)) {
        report_ = report;
        ++reports_;
        return;
    }
    last_ = std::string(line);
}

} // namespace zintrova
