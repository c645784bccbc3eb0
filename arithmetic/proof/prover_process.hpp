#pragma once

#include "arithmetic/proof/prover_output.hpp"
#include "arithmetic/proof/prover_protocol.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace zintrova {

/// A running prover, given its question on standard input, its output read as it comes. The
/// destructor ends it if it still runs, and waits for it, so that no process outlives its object.
class ProverProcess {
  public:
    enum class State { Running, Answered, Failed };

    /// Starts `program` with `options`; on Linux their parent is this process, whatever it says.
    ProverProcess(const std::filesystem::path& program, std::string_view question,
                  ProverOptions options = {});
    ProverProcess(const ProverProcess&) = delete;
    ProverProcess& operator=(const ProverProcess&) = delete;
    ~ProverProcess();

    /// Waits up to `timeout` for the prover to end, reading what it writes meanwhile. Answered:
    /// it ended well and answer() holds its last line; Failed: it could not start, ended by a
    /// signal or with an error, or wrote what no prover writes (it is then ended with this
    /// object).
    State Wait(std::chrono::milliseconds timeout);
    const std::string& answer() const { return answer_; }
    /// What it has written so far: its latest progress among it.
    const ProverOutput& output() const { return output_; }
    /// The system's id of the prover's process; 0 where it did not start.
    std::int64_t id() const;

  private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
    ProverOutput output_;
    std::string answer_;
};

} // namespace zintrova
