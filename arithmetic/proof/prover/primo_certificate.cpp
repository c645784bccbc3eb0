/*
 * Turns a certificate's levels into Primo's text, one numbered section each. Level rebuilds b from
 * the level's point, then gives the curve by its coefficients or by j with the point's x carried
 * over to j's curve; FormatPrimo puts the header before the sections. The arithmetic is mod each
 * level's own n, not the candidate's.
 */
#include "arithmetic/proof/prover/primo_certificate.hpp"

#include <algorithm>
#include <cctype>

namespace zintrova::prover {

namespace {

// As Primo writes numbers: 0x and upper-case hexadecimal digits, a sign before them.
std::string Hex(const mpz_class& value) {
    std::string digits = mpz_class(abs(value)).get_str(16);
    std::transform(digits.begin(), digits.end(), digits.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return (value < 0 ? "-0x" : "0x") + digits;
}

mpz_class Reduced(const mpz_class& value, const mpz_class& n) {
    mpz_class r;
    mpz_mod(r.get_mpz_t(), value.get_mpz_t(), n.get_mpz_t());
    return r;
}

// The residue nearest 0, as Primo gives the curve's numbers.
mpz_class Centred(const mpz_class& value, const mpz_class& n) {
    const mpz_class r = Reduced(value, n);
    // For n = 7, 5 becomes -2, since 10 > 7, while 3 stays 3.
    return 2 * r > n ? mpz_class(r - n) : r;
}

mpz_class Inverse(const mpz_class& value, const mpz_class& n) {
    mpz_class inverse;
    mpz_invert(inverse.get_mpz_t(), Reduced(value, n).get_mpz_t(), n.get_mpz_t());
    return inverse;
}

std::string Level(std::size_t index, const EcppLevel& level) {
    const mpz_class& n = level.n;
    const mpz_class a = Reduced(level.a4, n);
    const mpz_class b = Reduced(level.y * level.y - (level.x * level.x + a) * level.x, n);
    std::string text =
        "\n[" + std::to_string(index) + "]\nS=" + Hex(level.s) + "\nW=" + Hex(level.t) + '\n';
    // With a or b 0, j is 0 or 1728 and primoA and primoB would both be 0, so the twist below
    // could not be formed.
    if (a == 0 || b == 0)
        return text + "A=" + Hex(Centred(a, n)) + "\nB=" + Hex(Centred(b, n)) +
               "\nT=" + Hex(Reduced(level.x, n)) + '\n';
    const mpz_class a3 = 4 * a * a * a;
    const mpz_class j = Reduced(1728 * a3 * Inverse(a3 + 27 * b * b, n), n);
    const mpz_class rest = 1728 - j;
    const mpz_class primoA = Reduced(3 * j * rest, n);
    const mpz_class primoB = Reduced(2 * j * rest * rest, n);
    // For n = 11, a = b = 1 and the point (1, 5), j is 9, primoA 4, primoB 8 and the twist 6, so
    // the level says J=-0x2 and T=0x2.
    const mpz_class twist = Reduced(b * primoA * Inverse(a * primoB, n), n);
    return text + "J=" + Hex(Centred(j, n)) +
           "\nT=" + Hex(Reduced(level.x * Inverse(twist, n), n)) + '\n';
}

} // namespace

std::string FormatPrimo(const mpz_class& n, const EcppCertificate& certificate,
                        const std::string& comment) {
    std::string text = "[PRIMO - Primality Certificate]\nFormat=4\nTestCount=" +
                       std::to_string(certificate.size()) + "\n\n[Comments]\n" + comment +
                       "\n\n[Candidate]\nN=" + Hex(n) + '\n';
    for (std::size_t i = 0; i < certificate.size(); ++i)
        text += Level(i + 1, certificate[i]);
    // Each level ends its own last line, so this adds a blank line after the sections; an empty
    // certificate has TestCount=0 and gets none.
    if (!certificate.empty())
        text += '\n';
    return text;
}

} // namespace zintrova::prover
