#pragma once
// An elliptic-curve primality certificate (Atkin and Morain) in PARI/GP's primecert form, and
// its check. The check stands on GMP alone and shares nothing with the search that writes the
// certificates: a mistake in the search then shows as a certificate that fails, never as a
// "prime" that is not proven.
//
// Each level [N, t, s, a4, [x, y]] says: the curve y^2 = x^3 + a4 x + b mod N through (x, y),
// with m = N + 1 - t points if N is prime, m = s q, and the point's s-th multiple of prime order
// q > (N^(1/4) + 1)^2. Then N is prime if q is (Goldwasser and Kilian; Cohen's "A Course in
// Computational Algebraic Number Theory", theorem 9.2.3), and q is the next level's N. The chain
// ends in a q below 2^64, where a fixed set of strong tests decides. A prime below 2^64 has no
// levels: gp's certificate is then the number itself.

#include <gmpxx.h>
#include <optional>
#include <string>
#include <vector>

namespace zintrova::prover {

struct EcppLevel {
    mpz_class n;
    mpz_class t;
    mpz_class s;
    mpz_class a4;
    mpz_class x;
    mpz_class y;
};

using EcppCertificate = std::vector<EcppLevel>;

/// What is wrong with a level, the first thing found.
enum class LevelFault {
    None,
    Modulus,    // N <= 2^64, or not prime to 6
    Trace,      // t^2 >= 4N
    Cofactor,   // s < 1, or s does not divide m
    SmallQ,     // q <= (N^(1/4) + 1)^2
    Singular,   // 4 a4^3 + 27 b^2 not prime to N
    Multiple,   // s P not shown to be a point other than infinity modulo every factor of N
    PointOrder, // q (s P) not shown to be the point at infinity modulo every factor of N
};

/// The level's first fault, or None; q is then its m / s, the next level's N.
LevelFault CheckLevel(const EcppLevel& level, mpz_class& q);

/// True where the certificate proves n prime. Its levels are checked on up to `threads` threads.
bool CertificateProves(const mpz_class& n, const EcppCertificate& certificate,
                       unsigned threads = 1);

/// 2^64, below which a chain of levels ends.
const mpz_class& TwoTo64();

/// Exact for every n below 2^64: strong tests to the first twelve prime bases.
bool IsPrimeBelow2To64(const mpz_class& n);

/// The certificate as gp prints it and gp's read() takes it; for no levels, n itself.
std::string FormatCertificate(const mpz_class& n, const EcppCertificate& certificate);

/// The certificate in the text that FormatCertificate writes (or gp prints), with the number it
/// is for; nothing where the text is not one.
struct ParsedCertificate {
    mpz_class n;
    EcppCertificate levels;
};
std::optional<ParsedCertificate> ParseCertificate(const std::string& text);

} // namespace zintrova::prover
