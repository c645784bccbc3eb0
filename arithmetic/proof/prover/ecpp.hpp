#pragma once
// The elliptic-curve proof as a whole: the way down on this thread, the curves of the levels it
// settles built meanwhile on the others, and the certificate checked before it is believed.

#include "arithmetic/proof/prover/ecpp_certificate.hpp"
#include "arithmetic/proof/prover/ecpp_search.hpp"

#include <gmpxx.h>
#include <optional>

namespace zintrova::prover {

/// A certificate for the probable prime n, already checked by CertificateProves; nothing
/// where the search failed (n not prime, or out of discriminants) or the check did.
std::optional<EcppCertificate> EcppProve(const mpz_class& n, unsigned threads,
                                         const DescentLimits& limits = {});

} // namespace zintrova::prover
