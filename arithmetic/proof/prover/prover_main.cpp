// The helper process that proves a number prime. FLINT's proof has no way to be stopped and, past
// its limits, ends the process; running it apart lets the program end it at once on a stop and
// survive its failures. FLINT's headers stay in the prover's own files: its word types are macros.
//
// What it reads and writes, and its command line, are in prover_protocol.hpp, which the program
// reads them with. The proof is in prove.cpp and the files it names; the paced progress lines in
// progress_lines.cpp, the certificate's file in certificate_file.cpp. This file ties them to the
// process and to its parent.
//
// With --certificate or --primo the proof is the elliptic-curve one whatever the length. The
// --certificate FILE gets its certificate as PARI/GP's primecert gives it, which gp's read()
// takes back, the --primo FILE the same certificate in Primo's form; "prime" only once our own
// check has passed it and each file is whole in its place. A FILE that cannot be written there
// is refused on standard error before the proof, with exit status 1 and no answer; one whose
// writing fails after the proof leaves what was there, and the answer is "unknown", also with
// exit status 1. A command line it does not understand gets its usage on standard error and
// exit status 2.

#include "arithmetic/proof/prover/certificate_file.hpp"
#include "arithmetic/proof/prover/ecpp_certificate.hpp"
#include "arithmetic/proof/prover/primo_certificate.hpp"
#include "arithmetic/proof/prover/progress_lines.hpp"
#include "arithmetic/proof/prover/prove.hpp"
#include "arithmetic/proof/prover/work_sharing.hpp"
#include "arithmetic/proof/prover_protocol.hpp"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <flint/flint.h>
#include <flint/fmpz.h>
#include <memory>
#include <mpfr.h>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#ifdef __linux__
#include <sys/prctl.h>
#include <unistd.h>
#endif

namespace {

using zintrova::ProverAnswer;
using zintrova::prover::Proof;

#ifdef __linux__
// Nothing outlives the program: the helper goes with the thread that started it, even after a
// kill -9. The parent named on the command line may have gone before the request took hold.
bool FollowParent(const std::string& parent) {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        return false;
    return parent.empty() || std::to_string(::getppid()) == parent;
}
#endif

zintrova::ProverReport Report(const zintrova::prover::EcppProgress& progress) {
    return {static_cast<std::uint32_t>(progress.bits),
            static_cast<std::uint32_t>(progress.levelBits),
            static_cast<std::uint32_t>(progress.levels),
            static_cast<std::uint32_t>(progress.curves), progress.checking};
}

// The proof of the number in `digits`, its certificate in `certificate` where one is asked for.
Proof ProveNumber(const std::string& digits, std::string* certificate) {
    fmpz_t n;
    fmpz_init(n);
    fmpz_set_str(n, digits.c_str(), 10);
    Proof proof = Proof::Unknown;
    {
        zintrova::prover::ProgressLines lines;
        const auto tell = [&lines](const zintrova::prover::EcppProgress& progress) {
            lines.Tell(Report(progress));
        };
        proof = certificate != nullptr
                    ? zintrova::prover::ProveWithCertificate(n, *certificate, tell)
                    : zintrova::prover::Prove(n, tell);
    }
    fmpz_clear(n);
    flint_cleanup_master();
    mpfr_free_cache();
    return proof;
}

ProverAnswer Answer(Proof proof) {
    switch (proof) {
    case Proof::Proven:
        return ProverAnswer::Prime;
    case Proof::Composite:
        return ProverAnswer::Composite;
    case Proof::Unknown:
        break;
    }
    return ProverAnswer::Unknown;
}

// A certificate's file, and whether it takes Primo's form rather than gp's.
struct Wanted {
    std::unique_ptr<zintrova::prover::CertificateFile> file;
    bool primo = false;
};

bool Refused(const zintrova::prover::CertificateFile& file) {
    std::fprintf(stderr, "zintrova95-prover: %s\n", file.Reason().c_str());
    return false;
}

// Whether two paths name one file: the same place once normalised, or, both being there, the
// same file by another name (a link).
bool SamePlace(const std::string& a, const std::string& b) {
    const auto path = [](const std::string& utf8) {
        return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
    };
    std::error_code ignored;
    const std::filesystem::path x = std::filesystem::absolute(path(a), ignored).lexically_normal();
    const std::filesystem::path y = std::filesystem::absolute(path(b), ignored).lexically_normal();
    return x == y || std::filesystem::equivalent(x, y, ignored);
}

// Starts the files asked for, beside their places; false, once said why, where one cannot be.
bool Open(const zintrova::ProverOptions& options, std::vector<Wanted>& files) {
    // Both forms in one file would leave only the second there, where the run said it wrote both.
    if (!options.certificate.empty() && !options.primo.empty() &&
        SamePlace(options.certificate, options.primo)) {
        std::fprintf(stderr,
                     "zintrova95-prover: cannot write the certificate to %s: --certificate and "
                     "--primo name the same file\n",
                     options.primo.c_str());
        return false;
    }
    for (const auto& [path, primo] :
         {std::pair{options.certificate, false}, std::pair{options.primo, true}}) {
        if (path.empty())
            continue;
#ifdef SIGXFSZ
        // A file-size limit then fails the write, which is reported, rather than ending the
        // prover without a word.
        std::signal(SIGXFSZ, SIG_IGN);
#endif
        files.push_back({std::make_unique<zintrova::prover::CertificateFile>(path), primo});
        if (!files.back().file->ok())
            return Refused(*files.back().file);
    }
    return true;
}

std::optional<std::string> PrimoText(const std::string& certificate) {
    const auto parsed = zintrova::prover::ParseCertificate(certificate);
    if (!parsed)
        return std::nullopt;
    return zintrova::prover::FormatPrimo(parsed->n, parsed->levels,
                                         "Generated by zintrova95-prover");
}

// Every file written whole before any takes its place, so that a full disk or a size limit
// leaves every place as it was; only a failure of the renames themselves can leave the first
// file new and the second as it was.
bool Put(std::vector<Wanted>& files, const std::string& certificate) {
    for (Wanted& wanted : files) {
        const std::optional<std::string> text =
            wanted.primo ? PrimoText(certificate) : std::optional(certificate + '\n');
        if (!text) {
            std::fputs("zintrova95-prover: the certificate could not be read back\n", stderr);
            return false;
        }
        if (!wanted.file->Write(*text))
            return Refused(*wanted.file);
    }
    for (Wanted& wanted : files)
        if (!wanted.file->Commit())
            return Refused(*wanted.file);
    return true;
}

int Say(ProverAnswer answer, int status) {
    std::puts(std::string(zintrova::AnswerWord(answer)).c_str());
    return std::fflush(stdout) == 0 ? status : 1;
}

} // namespace

int main(int argc, char* argv[]) {
    const std::optional<zintrova::ProverOptions> options = zintrova::ReadProverArguments(
        std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
    if (!options) {
        std::fputs(zintrova::kProverUsage, stderr);
        return 2;
    }
#ifdef __linux__
    if (!FollowParent(options->parent))
        return 1;
#endif
    if (options->threads != 0)
        zintrova::prover::LimitProverThreads(options->threads);
    std::vector<Wanted> files;
    if (!Open(*options, files))
        return 1;
    const std::optional<std::string> digits = zintrova::ReadQuestion([] { return std::getchar(); });
    if (!digits)
        return Say(ProverAnswer::Unknown, 0);
    std::string certificate;
    const Proof proof = ProveNumber(*digits, files.empty() ? nullptr : &certificate);
    if (proof == Proof::Proven && !Put(files, certificate))
        return Say(ProverAnswer::Unknown, 1);
    return Say(Answer(proof), 0);
}
