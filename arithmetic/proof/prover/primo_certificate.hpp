#pragma once
// The certificate in the text form that Primo and the factor databases read (Primo's format 4),
// which gp writes with primecertexport(cert, 1): the same levels as gp's primecert form, each
// curve given by its j-invariant, or where j is 0 or 1728 by its coefficients, and a point
// through T. GMP alone.
//
// A level [N, t, s, a, [x, y]] of y^2 = x^3 + a x + b becomes S = s, W = t and, with j's curve
// A = 3 J (1728 - J), B = 2 J (1728 - J)^2 twisted by v = b A / (a B), T = x / v: the curve
// y^2 = x^3 + A L^2 x + B L^3 with L = T^3 + A T + B then passes through (T L, L^2), the image
// of (x, y). Where a or b is 0 the level gives A = a, B = b and T = x instead.

#include "arithmetic/proof/prover/ecpp_certificate.hpp"

#include <gmpxx.h>
#include <string>

namespace zintrova::prover {

/// The Primo text of the certificate of n, `comment` in its [Comments] section.
std::string FormatPrimo(const mpz_class& n, const EcppCertificate& certificate,
                        const std::string& comment);

} // namespace zintrova::prover
