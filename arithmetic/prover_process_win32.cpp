#include "arithmetic/prover_process.hpp"

namespace zintrova {

// No prover is built for Windows yet: every proof there is Unknown, so the probable-prime verdict
// stands, as it does beyond the proof's length on every system.
struct ProverProcess::Handle {};

ProverProcess::ProverProcess(const std::filesystem::path&, std::string_view)
    : handle_(std::make_unique<Handle>()) {}

ProverProcess::~ProverProcess() = default;

ProverProcess::State ProverProcess::Wait(std::chrono::milliseconds) {
    return State::Failed;
}

} // namespace zintrova
