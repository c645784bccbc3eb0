/*
 * Cuts a stream of bytes into lines and sorts them into progress reports and one answer. Add
 * gathers a line in pending_ across calls and passes it to Line once its end comes; End does so
 * for a last line without one. Once broken_ is set, no more lines are taken.
 */
#include "arithmetic/proof/prover_output.hpp"

namespace zintrova {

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
    // Works on a copy of the latest report, so that a line that is no progress leaves report_ as
    // it was.
    ProverReport report = report_.value_or(ProverReport{});
    if (ApplyProgressLine(line, report)) {
        report_ = report;
        ++reports_;
        return;
    }
    last_ = std::string(line);
}

} // namespace zintrova
