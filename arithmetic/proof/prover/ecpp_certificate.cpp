/*
 * Checks a certificate one level at a time and converts certificates to and from their bracketed
 * text. CertificateProves runs CheckLevel on the levels in no fixed order, each giving its own q,
 * and only then compares every q with the next level's n and settles the last q by strong tests. A
 * level alone therefore proves nothing about n: its result rests on the q below it. Parsing looks
 * at the form of the text only, so a parsed certificate still has to go through CertificateProves.
 */
#include "arithmetic/proof/prover/ecpp_certificate.hpp"

#include "arithmetic/proof/prover/ecpp_certificate_points.hpp"
#include "arithmetic/proof/prover/work_sharing.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstddef>

namespace zintrova::prover {
namespace {

// The floor remainder lies in 0..n-1 for negative v too: -3 mod 7 gives 4, where mpz_class's %
// would give -3.
mpz_class Reduced(const mpz_class& v, const mpz_class& n) {
    mpz_class r;
    mpz_fdiv_r(r.get_mpz_t(), v.get_mpz_t(), n.get_mpz_t());
    return r;
}

// q > (n^(1/4) + 1)^2, exactly: (sqrt(q) - 1)^4 > n, which is
// q^2 + 6q + 1 - n > 4 (q + 1) sqrt(q).
bool FarAboveFourthRoot(const mpz_class& q, const mpz_class& n) {
    // Squaring below loses signs, so a q far below zero could otherwise pass.
    if (q <= 1)
        return false;
    const mpz_class left = q * q + 6 * q + 1 - n;
    // With n = 16 the bound is 9: q = 9 gives 120^2 = 14400 against 14400 and fails, q = 10 gives
    // 145^2 = 21025 against 19360 and passes.
    return left > 0 && left * left > 16 * q * (q + 1) * (q + 1);
}

// Needs n odd and above 2. For n = 41, n - 1 = 5 * 2^3; 2^5 = 32 is neither 1 nor 40, but its
// square is 40 mod 41, so base 2 passes.
bool StrongProbablePrime(const mpz_class& n, unsigned base) {
    const mpz_class minusOne = n - 1;
    const mp_bitcnt_t twos = mpz_scan1(minusOne.get_mpz_t(), 0);
    const mpz_class odd = minusOne >> twos;
    mpz_class x;
    const mpz_class b = base;
    mpz_powm(x.get_mpz_t(), b.get_mpz_t(), odd.get_mpz_t(), n.get_mpz_t());
    if (x == 1 || x == minusOne)
        return true;
    for (mp_bitcnt_t i = 1; i < twos; ++i) {
        x = x * x % n;
        if (x == minusOne)
            return true;
    }
    return false;
}

} // namespace

// The static is initialised once even when several threads checking levels arrive together.
const mpz_class& TwoTo64() {
    static const mpz_class value = mpz_class(1) << 64;
    return value;
}

bool IsPrimeBelow2To64(const mpz_class& n) {
    if (n < 2 || n >= TwoTo64())
        return false;
    static constexpr unsigned kBases[] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37};
    // Dividing first settles the bases themselves, whose powers would be 0 mod n, and leaves only
    // odd n for the strong tests.
    for (unsigned p : kBases) {
        if (n == p)
            return true;
        if (n % p == 0)
            return false;
    }
    return std::all_of(std::begin(kBases), std::end(kBases),
                       [&](unsigned base) { return StrongProbablePrime(n, base); });
}

LevelFault CheckLevel(const EcppLevel& level, mpz_class& q) {
    const mpz_class& n = level.n;
    if (n <= TwoTo64() || gcd(n, mpz_class(6)) != 1)
        return LevelFault::Modulus;
    // This bound also keeps m positive, since n + 1 - t > (sqrt(n) - 1)^2.
    if (level.t * level.t >= 4 * n)
        return LevelFault::Trace;
    const mpz_class m = n + 1 - level.t;
    // s < 1 is tested first, so the remainder never divides by zero.
    if (level.s < 1 || m % level.s != 0)
        return LevelFault::Cofactor;
    q = m / level.s;
    if (!FarAboveFourthRoot(q, n))
        return LevelFault::SmallQ;
    const mpz_class a = Reduced(level.a4, n);
    AffinePoint p;
    p.x = Reduced(level.x, n);
    p.y = Reduced(level.y, n);
    // b is solved from the point, so (x, y) lies on the curve by construction.
    const mpz_class b = Reduced(p.y * p.y - (p.x * p.x + a) * p.x, n);
    const mpz_class discriminant = Reduced(4 * a * a * a + 27 * b * b, n);
    // A discriminant of 0 is caught as well, its gcd with n being n.
    if (gcd(discriminant, n) != 1)
        return LevelFault::Singular;
    // Modulo every prime factor of n: s P is a point other than infinity, and q times it is
    // infinity, each reached by the curve's own arithmetic (ecpp_certificate_points.hpp).
    const CertificateCurve curve(n, a);
    AffinePoint sp;
    if (!curve.Multiple(p, level.s, sp))
        return LevelFault::Multiple;
    if (!curve.Annihilates(sp, q))
        return LevelFault::PointOrder;
    return LevelFault::None;
}

bool CertificateProves(const mpz_class& n, const EcppCertificate& certificate, unsigned threads) {
    if (certificate.empty())
        return IsPrimeBelow2To64(n);
    if (certificate.front().n != n)
        return false;
    const std::size_t count = certificate.size();
    // Each task writes only its own element, so the results need no lock.
    std::vector<mpz_class> qs(count);
    std::atomic<bool> failed{false};
    ShareWork(
        threads, count,
        [&](std::size_t i) {
            if (CheckLevel(certificate[i], qs[i]) != LevelFault::None)
                failed = true;
        },
        {}, &failed);
    if (failed)
        return false;
    // Reached only when every level passed, as a faulty one may leave its q unset.
    for (std::size_t i = 0; i + 1 < count; ++i)
        if (qs[i] != certificate[i + 1].n)
            return false;
    return IsPrimeBelow2To64(qs.back());
}

std::string FormatCertificate(const mpz_class& n, const EcppCertificate& certificate) {
    if (certificate.empty())
        return n.get_str();
    std::string text;
    for (const EcppLevel& level : certificate) {
        text.append(text.empty() ? "[[" : ", [");
        for (const mpz_class* v : {&level.n, &level.t, &level.s, &level.a4}) {
            text.append(v->get_str());
            text.append(", ");
        }
        text.append("[");
        text.append(level.x.get_str());
        text.append(", ");
        text.append(level.y.get_str());
        text.append("]]");
    }
    text.append("]");
    return text;
}

namespace {

// The text without its blanks, read from the front.
class Reader {
  public:
    // Blanks inside a number vanish too: "1 2" reads as 12.
    explicit Reader(const std::string& text) {
        for (char c : text)
            if (!std::isspace(static_cast<unsigned char>(c)))
                text_.push_back(c);
    }
    // Moves on only on a match, so a caller can try another form from the same place.
    bool Take(char c) {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool Integer(mpz_class& v) {
        const std::size_t start = at_;
        if (at_ < text_.size() && text_[at_] == '-')
            ++at_;
        const std::size_t digits = at_;
        while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_])))
            ++at_;
        if (at_ == digits)
            return false;
        return v.set_str(text_.substr(start, at_ - start), 10) == 0;
    }
    bool Level(EcppLevel& level) {
        return Take('[') && Integer(level.n) && Take(',') && Integer(level.t) && Take(',') &&
               Integer(level.s) && Take(',') && Integer(level.a4) && Take(',') && Take('[') &&
               Integer(level.x) && Take(',') && Integer(level.y) && Take(']') && Take(']');
    }
    bool AtEnd() const { return at_ == text_.size(); }

  private:
    std::string text_;
    std::size_t at_ = 0;
};

} // namespace

std::optional<ParsedCertificate> ParseCertificate(const std::string& text) {
    Reader reader(text);
    ParsedCertificate parsed;
    if (reader.Take('[')) {
        do {
            // At least one level is read, so "[]" is refused and front() below has an element.
            if (!reader.Level(parsed.levels.emplace_back()))
                return std::nullopt;
        } while (reader.Take(','));
        if (!reader.Take(']'))
            return std::nullopt;
        parsed.n = parsed.levels.front().n;
    } else if (!reader.Integer(parsed.n)) {
        return std::nullopt;
    }
    if (!reader.AtEnd())
        return std::nullopt;
    return parsed;
}

} // namespace zintrova::prover
