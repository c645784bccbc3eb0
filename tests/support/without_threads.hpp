#pragma once
// POSIX only: a child process in which the system starts no more threads.

#include <functional>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace zintrova::test {

/// Runs body in a child process whose user may run one process and no more, so that no thread
/// starts there; root, whom no such limit binds, first becomes "nobody". Gives body's exit
/// status, 91 for an exception that escaped it, 128 plus the signal that ended the child, or
/// -1 where such a child cannot be made
/// here (no "nobody" to become, a limit that does not hold, or the thread sanitizer, which
/// cannot follow threads started after a fork).
inline int ExitStatusWithoutThreads(const std::function<int()>& body) {
#if defined(__SANITIZE_THREAD__)
    return -1;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    return -1;
#endif
#endif
    const passwd* nobody = ::geteuid() == 0 ? ::getpwnam("nobody") : nullptr;
    if (::geteuid() == 0 && nobody == nullptr)
        return -1;
    constexpr int kNotMade = 90;
    constexpr int kEscaped = 91;
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (nobody != nullptr && (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0))
            ::_exit(kNotMade);
        const rlimit one{1, 1};
        if (::setrlimit(RLIMIT_NPROC, &one) != 0)
            ::_exit(kNotMade);
        try {
            std::thread([] {}).join();
            ::_exit(kNotMade);
        } catch (const std::system_error&) {
        }
        // An exception would otherwise go on through the test runner's copy in this child.
        try {
            ::_exit(body());
        } catch (...) {
            ::_exit(kEscaped);
        }
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status) == kNotMade ? -1 : WEXITSTATUS(status);
}

} // namespace zintrova::test
