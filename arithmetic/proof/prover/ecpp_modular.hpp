#pragma once
// Arithmetic mod a probable prime n for the elliptic-curve proof's search. Where n is not prime
// these may fail, never loop: a failure is a level that finds nothing.

#include <cstdint>
#include <gmpxx.h>
#include <mutex>

namespace zintrova::prover {

/// Square roots mod n (Tonelli and Shanks), checked: a non-residue's power found once for n,
/// where a root first needs it, then one exponentiation for each root. Root may be called from
/// several threads at once.
class SquareRoots {
  public:
    explicit SquareRoots(const mpz_class& n);
    /// False where none was found.
    bool Root(mpz_class& root, const mpz_class& a) const;
    /// Finds the non-residue's power now, as Root would where it first needs it: work shared by
    /// threads can find it beside the first roots rather than after them. For n = 3 mod 4, half
    /// the levels, no root needs it.
    void PrepareUnity() const;

  private:
    mpz_class n_;
    mpz_class odd_; // n - 1 = 2^twos_ odd_
    mp_bitcnt_t twos_;
    mutable std::once_flag unityOnce_;
    mutable mpz_class unity_;     // z^odd_ for a non-residue z: a primitive 2^twos_-th root of 1
    mutable bool usable_ = false; // a non-residue was found
};

/// A square root of a mod n, for a single one; false where none was found.
bool SquareRootMod(mpz_class& root, const mpz_class& a, const mpz_class& n);

/// u and v with 4n = u^2 + |d| v^2, from a square root of d mod n (Cornacchia's algorithm as
/// Cohen gives it, 1.5.3); false where n has no such form.
bool Cornacchia(mpz_class& u, mpz_class& v, const mpz_class& n, std::int64_t d,
                const mpz_class& rootOfD);

/// The smallest integer above (n^(1/4) + 1)^2, or a little more: what the next level's q must
/// at least be.
mpz_class FourthRootBound(const mpz_class& n);

} // namespace zintrova::prover
