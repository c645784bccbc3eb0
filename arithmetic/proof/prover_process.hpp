#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace zintrova {

/// A running prover, given its question on standard input. The destructor ends it if it still
/// runs, and waits for it, so that no process outlives its object.
class ProverProcess {
  public:
    enum class State { Running, Answered, Failed };

    ProverProcess(const std::filesystem::path& program, std::string_view question);
    ProverProcess(const ProverProcess&) = delete;
    ProverProcess& operator=(const ProverProcess&) = delete;
    ~ProverProcess();

    /// Waits up to `timeout` for the prover to end. Answered: it ended well and answer() holds
    /// its first line; Failed: it could not start, or ended by a signal or with an error.
    State Wait(std::chrono::milliseconds timeout);
    const std::string& answer() const { return answer_; }

  private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
    std::string answer_;
};

} // namespace zintrova
