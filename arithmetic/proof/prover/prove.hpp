#pragma once

#include "arithmetic/proof/prover/ecpp.hpp"
#include "arithmetic/proof/prover/proof.hpp"

#include <cstddef>
#include <flint/fmpz.h>
#include <string>

namespace zintrova::prover {

// From this length on the elliptic-curve proof takes over from the Jacobi-sum test: see
// prove.cpp for the times behind it.
inline constexpr std::size_t kEcppFromDigits = 200;

// The whole proof of n: the small cases, small factors, the n - 1 and n + 1 shortcuts, and else
// the Jacobi-sum test, or from kEcppFromDigits on the elliptic-curve proof, whose steps
// `progress` hears of; the other ways tell nothing.
Proof Prove(const fmpz_t n, const EcppProgressFn& progress = {});

// The elliptic-curve proof whatever n's length, with its certificate in gp's primecert form (n
// itself below 2^64) in `certificate` where it is Proven; our own check has passed it.
Proof ProveWithCertificate(const fmpz_t n, std::string& certificate,
                           const EcppProgressFn& progress = {});

} // namespace zintrova::prover
