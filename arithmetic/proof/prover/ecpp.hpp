#pragma once
// The elliptic-curve proof as a whole, in three steps: Descend (ecpp_search.hpp), the way down,
// on this thread; FindCurve (ecpp_curve.hpp), the curve of each level it settles, built
// meanwhile on the others; and CertificateProves (ecpp_certificate.hpp), the check of the
// certificate before it is believed.

#include "arithmetic/proof/prover/ecpp_certificate.hpp"
#include "arithmetic/proof/prover/ecpp_search.hpp"

#include <cstddef>
#include <functional>
#include <gmpxx.h>
#include <optional>

namespace zintrova::prover {

/// How far an elliptic-curve proof has come.
struct EcppProgress {
    std::size_t bits = 0; // n's
    // The bits of the number whose curve order the way down seeks now; 64 or fewer once done.
    std::size_t levelBits = 0;
    // The levels of the way down as it stands: those that a backtrack undid are not counted.
    std::size_t levels = 0;
    // Curves built, those of levels that a backtrack replaced among them.
    std::size_t curves = 0;
    // Every curve is built and the certificate's check runs.
    bool checking = false;
};

/// Hears of each step of the proof as it happens, on one thread at a time but not always the
/// same one: the curves are built on threads of their own.
using EcppProgressFn = std::function<void(const EcppProgress&)>;

/// A certificate for the probable prime n, already checked by CertificateProves; nothing
/// where the search failed (n not prime) or the check did.
std::optional<EcppCertificate> EcppProve(const mpz_class& n, unsigned threads,
                                         const DescentLimits& limits = {},
                                         const EcppProgressFn& progress = {});

} // namespace zintrova::prover
