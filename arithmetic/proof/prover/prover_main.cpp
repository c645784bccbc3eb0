// The helper process that proves a number prime. FLINT's proof has no way to be stopped and, past
// its limits, ends the process; running it apart lets the program end it at once on a stop and
// survive its failures. FLINT's headers stay in the prover's own files: its word types are macros.
//
// Reads the number in decimal from standard input, writes one word and a newline to standard
// output: "prime" (proven), "composite" (proven not prime) or "unknown". That word is always the
// last line.
//
// Before it, while the elliptic-curve proof runs, come lines that tell how far it has come, so
// that the program's progress bar can follow the work rather than a guess from n's length:
//
//   ecpp BITS AT LEVELS CURVES   n has BITS bits; the way down seeks a curve order for a number
//                                of AT bits (64 or fewer once it has reached the bottom), with
//                                LEVELS levels settled as it stands (a backtrack takes some
//                                back); CURVES curves are built
//   check                        every curve is built and the certificate's check runs
//
// Each is flushed as it comes, but no sooner than 200 ms after the one before: a state that comes
// sooner waits out the rest of that time, and only the latest of those waiting is written. The
// first line and "check" go out at once. The Jacobi-sum test and the shortcuts write none.
//
//   zintrova95-prover [PARENT_PID] [--certificate FILE]
//
// With --certificate the proof is the elliptic-curve one whatever the length, and FILE gets its
// certificate as PARI/GP's primecert gives it, which gp's read() takes back; "prime" only once
// our own check has passed the certificate and the file is written.
//
// A number longer than the prover's limit, 4,096 digits, or anything but digits, is "unknown" at
// once; a command line it does not understand gets its usage on standard error and exit status 2.
//
// The proof itself is in prove.cpp, neighbour_theorems.cpp, jacobi_sum_test.cpp and the ecpp files;
// this file ties the process to its parent and reads and answers.

#include "arithmetic/proof/prover/prove.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <flint/flint.h>
#include <flint/fmpz.h>
#include <mpfr.h>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#ifdef __linux__
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
#endif

namespace {

// Longer than any number the program asks about; anything longer is not a number for us.
constexpr std::size_t kMaxDigits = 4096;

#ifdef __linux__
// Nothing outlives the program: the helper goes with the thread that started it, even after a
// kill -9. The parent named on the command line may have gone before the request took hold.
bool FollowParent(const char* parent) {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        return false;
    return parent == nullptr || std::to_string(::getppid()) == parent;
}
#endif

// The command line: the parent's pid, if any, and the certificate's file, in either order.
struct Options {
    const char* parent = nullptr;
    const char* certificate = nullptr;
};

bool ReadOptions(int argc, char* argv[], Options& options) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--certificate") == 0) {
            if (++i == argc)
                return false;
            options.certificate = argv[i];
        } else if (options.parent == nullptr) {
            options.parent = argv[i];
        } else {
            return false;
        }
    }
    return true;
}

// A few lines a second are enough for a bar, and a level of a short proof takes a few
// milliseconds: a line for each would be a stream for the program to read.
constexpr std::chrono::milliseconds kProgressInterval{200};

std::string ProgressLine(const zintrova::prover::EcppProgress& progress) {
    if (progress.checking)
        return "check\n";
    return "ecpp " + std::to_string(progress.bits) + ' ' + std::to_string(progress.levelBits) +
           ' ' + std::to_string(progress.levels) + ' ' + std::to_string(progress.curves) + '\n';
}

// Writes the proof's progress lines: the first and the check's at once, the rest on a thread of
// its own, which waits out the interval after each line, so that a state that comes meanwhile is
// written at its end even if the proof then tells nothing for a while, as while it builds its
// last, largest curves. Where no thread can start, a state is written as it comes once the
// interval has passed. Lines are written under the lock, so that they go out in the proof's order.
class ProgressLines {
  public:
    ProgressLines() = default;
    ProgressLines(const ProgressLines&) = delete;
    ProgressLines& operator=(const ProgressLines&) = delete;
    // A state still waiting is dropped: the answer follows at once.
    ~ProgressLines() {
        {
            std::lock_guard lock(mutex_);
            ending_ = true;
        }
        changed_.notify_one();
        if (writer_.joinable())
            writer_.join();
    }

    void Tell(const zintrova::prover::EcppProgress& progress) {
        std::unique_lock lock(mutex_);
        const auto now = std::chrono::steady_clock::now();
        if (!started_ || progress.checking) {
            Put(ProgressLine(progress), now);
            if (!started_) {
                started_ = true;
                try {
                    writer_ = std::thread([this] { Write(); });
                } catch (const std::system_error&) {
                }
            }
            return;
        }
        waiting_ = ProgressLine(progress);
        if (writer_.joinable()) {
            lock.unlock();
            changed_.notify_one();
        } else if (now - written_ >= kProgressInterval) {
            Put(waiting_, now);
        }
    }

  private:
    // With the lock held; `line` may be waiting_ itself.
    void Put(const std::string& line, std::chrono::steady_clock::time_point now) {
        std::fputs(line.c_str(), stdout);
        std::fflush(stdout);
        written_ = now;
        waiting_.clear();
    }
    void Write() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (changed_.wait_until(lock, written_ + kProgressInterval, [this] { return ending_; }))
                return;
            changed_.wait(lock, [this] { return ending_ || !waiting_.empty(); });
            if (ending_)
                return;
            Put(waiting_, std::chrono::steady_clock::now());
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::string waiting_; // the latest state not yet written
    bool ending_ = false;
    bool started_ = false;
    std::thread writer_;
    std::chrono::steady_clock::time_point written_; // when the last line went out
};

// The whole certificate or nothing where it cannot be written.
bool WriteCertificate(const char* path, const std::string& text) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size() &&
                         std::fputc('\n', file) != EOF;
    if (std::fclose(file) == 0 && written)
        return true;
    std::remove(path);
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    Options options;
    if (!ReadOptions(argc, argv, options)) {
        std::fputs("usage: zintrova95-prover [PARENT_PID] [--certificate FILE] < NUMBER\n", stderr);
        return 2;
    }
#ifdef __linux__
    if (!FollowParent(options.parent))
        return 1;
#endif
    std::string digits;
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
        if (c < '0' || c > '9' || digits.size() == kMaxDigits) {
            std::puts("unknown");
            return 0;
        }
        digits.push_back(static_cast<char>(c));
    }
    if (digits.empty()) {
        std::puts("unknown");
        return 0;
    }
    fmpz_t n;
    fmpz_init(n);
    fmpz_set_str(n, digits.c_str(), 10);
    using zintrova::prover::Proof;
    std::string certificate;
    Proof proof = Proof::Unknown;
    {
        ProgressLines lines;
        const auto tell = [&lines](const zintrova::prover::EcppProgress& progress) {
            lines.Tell(progress);
        };
        proof = options.certificate != nullptr
                    ? zintrova::prover::ProveWithCertificate(n, certificate, tell)
                    : zintrova::prover::Prove(n, tell);
    }
    if (proof == Proof::Proven && options.certificate != nullptr &&
        !WriteCertificate(options.certificate, certificate))
        proof = Proof::Unknown;
    fmpz_clear(n);
    flint_cleanup_master();
    mpfr_free_cache();
    std::puts(proof == Proof::Proven      ? "prime"
              : proof == Proof::Composite ? "composite"
                                          : "unknown");
    return std::fflush(stdout) == 0 ? 0 : 1;
}
