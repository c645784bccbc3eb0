// The helper process that proves a number prime. FLINT's proof has no way to be stopped and, past
// its limits, ends the process; running it apart lets the program end it at once on a stop and
// survive its failures. FLINT's headers stay in the prover's own files: its word types are macros.
//
// Reads the number in decimal from standard input, writes one word and a newline to standard
// output: "prime" (proven), "composite" (proven not prime) or "unknown".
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

#include <cstdio>
#include <cstring>
#include <flint/flint.h>
#include <flint/fmpz.h>
#include <mpfr.h>
#include <string>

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
    Proof proof = options.certificate != nullptr
                      ? zintrova::prover::ProveWithCertificate(n, certificate)
                      : zintrova::prover::Prove(n);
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
