#include "arithmetic/proof/prover_process.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace zintrova {

struct ProverProcess::Handle {
    pid_t pid = -1;
    int socket = -1; // the prover's standard input and output
    bool ended = false;
    int status = 0;
};

namespace {

// One socket serves as both the prover's standard input and output: a send to it cannot raise
// SIGPIPE, as a write to a pipe whose reader died would.
bool Start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
           pid_t& pid, int& socket) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    ::posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // The program's own signal settings (SIGXFSZ and SIGPIPE ignored, signals blocked by its
    // threads) are not the prover's.
    sigset_t all;
    sigset_t none;
    ::sigfillset(&all);
    ::sigemptyset(&none);
    ::posix_spawnattr_setsigdefault(&attributes, &all);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    const std::string path = program.string();
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const int spawned =
        ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    ::close(ends[1]);
    if (spawned != 0) {
        pid = -1;
        ::close(ends[0]);
        return false;
    }
    socket = ends[0];
    return true;
}

} // namespace

ProverProcess::ProverProcess(const std::filesystem::path& program, std::string_view question,
                             ProverOptions options)
    : handle_(std::make_unique<Handle>()) {
    options.parent = std::to_string(::getpid());
    if (!Start(program, ProverArguments(options), handle_->pid, handle_->socket))
        return;
    // The question is far smaller than the socket's buffer: it is sent whole at once. A prover
    // that has already ended is seen by Wait.
    const std::string line = QuestionLine(question);
    (void)::send(handle_->socket, line.data(), line.size(), MSG_NOSIGNAL);
    ::shutdown(handle_->socket, SHUT_WR);
}

ProverProcess::~ProverProcess() {
    if (handle_->pid > 0 && !handle_->ended) {
        ::kill(handle_->pid, SIGKILL);
        while (::waitpid(handle_->pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (handle_->socket >= 0)
        ::close(handle_->socket);
}

std::int64_t ProverProcess::id() const {
    return handle_->pid > 0 ? handle_->pid : 0;
}

ProverProcess::State ProverProcess::Wait(std::chrono::milliseconds timeout) {
    if (handle_->pid <= 0)
        return State::Failed;
    // The output is read as it comes, but never past the time given, however much comes; the
    // end of the socket means the prover has ended or is about to.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (handle_->socket >= 0) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd watched{handle_->socket, POLLIN, 0};
        const int ready =
            ::poll(&watched, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
        if (ready == 0)
            return State::Running;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready > 0) {
            char buffer[4096];
            const ssize_t got = ::recv(handle_->socket, buffer, sizeof buffer, 0);
            if (got > 0) {
                output_.Add({buffer, static_cast<std::size_t>(got)});
                if (output_.broken())
                    return State::Failed;
                if (std::chrono::steady_clock::now() >= deadline)
                    return State::Running;
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
        }
        // Its end, or a socket that cannot be read: nothing more comes.
        ::close(handle_->socket);
        handle_->socket = -1;
    }
    output_.End();
    if (!handle_->ended) {
        // A prover that closed its output may still run for a while: it is waited for in
        // short naps, so that a stop is still seen.
        const pid_t ended = ::waitpid(handle_->pid, &handle_->status, WNOHANG);
        if (ended == 0) {
            ::usleep(static_cast<useconds_t>(std::min<std::int64_t>(timeout.count(), 10) * 1000));
            return State::Running;
        }
        if (ended < 0 && errno == EINTR)
            return State::Running;
        handle_->ended = true;
        if (ended < 0)
            return State::Failed;
    }
    if (!WIFEXITED(handle_->status) || WEXITSTATUS(handle_->status) != 0 || output_.broken())
        return State::Failed;
    answer_ = output_.answer();
    return State::Answered;
}

} // namespace zintrova
