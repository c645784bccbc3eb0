// The helper process that proves a number prime. FLINT's proof has no way to be stopped and, past
// its limits, ends the process; running it apart lets the program end it at once on a stop and
// survive its failures. FLINT's headers stay in the prover's own files: its word types are macros.
//
// Reads the number in decimal from standard input, writes one word and a newline to standard
// output: "prime" (proven), "composite" (proven not prime) or "unknown".
//
// The proof itself is in prove.cpp, special_form.cpp and jacobi_sum_test.cpp; this file ties the
// process to its parent and reads and answers.

#include "arithmetic/proof/prover/prove.hpp"

#include <cstdio>
#include <flint/flint.h>
#include <flint/fmpz.h>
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

} // namespace

int main(int argc, char* argv[]) {
#ifdef __linux__
    if (!FollowParent(argc > 1 ? argv[1] : nullptr))
        return 1;
#else
    (void)argc;
    (void)argv;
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
    const Proof proof = zintrova::prover::Prove(n);
    fmpz_clear(n);
    flint_cleanup_master();
    std::puts(proof == Proof::Proven      ? "prime"
              : proof == Proof::Composite ? "composite"
                                          : "unknown");
    return std::fflush(stdout) == 0 ? 0 : 1;
}
