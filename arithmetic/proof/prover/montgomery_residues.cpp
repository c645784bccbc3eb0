#include "arithmetic/proof/prover/montgomery_residues.hpp"

#include <algorithm>

namespace zintrova::prover {
namespace {

// The limbs of 0 <= v < 2^(GMP_NUMB_BITS size), size of them.
Residue Limbs(const mpz_class& v, mp_size_t size) {
    Residue limbs(size, 0);
    const mp_size_t used = mpz_size(v.get_mpz_t());
    std::copy_n(mpz_limbs_read(v.get_mpz_t()), used, limbs.begin());
    return limbs;
}

} // namespace

MontgomeryResidues::MontgomeryResidues(const mpz_class& n)
    : n_(n), size_(static_cast<mp_size_t>(mpz_size(n.get_mpz_t()))),
      wide_(2 * static_cast<std::size_t>(size_), 0) {
    // Newton's iteration for 1 / n mod 2^64, from n itself, right to 3 bits for odd n.
    const mp_limb_t low = mpz_getlimbn(n.get_mpz_t(), 0);
    mp_limb_t inverse = low;
    for (int i = 0; i < 6; ++i)
        inverse *= 2 - low * inverse;
    minusInverse_ = -inverse;
    mpz_class cube = mpz_class(1) << (3 * GMP_NUMB_BITS * size_);
    mpz_mod(cube.get_mpz_t(), cube.get_mpz_t(), n.get_mpz_t());
    cube_ = Limbs(cube, size_);
}

Residue MontgomeryResidues::From(const mpz_class& v) const {
    mpz_class shifted = v << (GMP_NUMB_BITS * size_);
    mpz_mod(shifted.get_mpz_t(), shifted.get_mpz_t(), n_.get_mpz_t());
    return Limbs(shifted, size_);
}

mpz_class MontgomeryResidues::Value(const Residue& a) {
    std::fill(wide_.begin(), wide_.end(), 0);
    std::copy(a.begin(), a.end(), wide_.begin());
    Residue r(size_);
    Reduce(r);
    mpz_t view;
    return mpz_class(mpz_roinit_n(view, r.data(), size_));
}

void MontgomeryResidues::Mul(Residue& r, const Residue& a, const Residue& b) {
    if (&a == &b) {
        Sqr(r, a);
        return;
    }
    mpn_mul_n(wide_.data(), a.data(), b.data(), size_);
    Reduce(r);
}

void MontgomeryResidues::Sqr(Residue& r, const Residue& a) {
    mpn_sqr(wide_.data(), a.data(), size_);
    Reduce(r);
}

void MontgomeryResidues::Reduce(Residue& r) {
    // Each step clears the lowest limb left by adding a multiple of n; its carry, kept in the
    // limb it cleared, is added to the upper half at the end, as GMP's own REDC does. (Clearing
    // 2 to 32 limbs a step with mpn_mul took 10% to 20% longer.)
    const mp_limb_t* n = mpz_limbs_read(n_.get_mpz_t());
    mp_limb_t* t = wide_.data();
    for (mp_size_t i = 0; i < size_; ++i)
        t[i] = mpn_addmul_1(t + i, n, size_, t[i] * minusInverse_);
    const mp_limb_t carry = mpn_add_n(r.data(), t + size_, t, size_);
    // Below 2 n now: t < n R.
    if (carry != 0 || mpn_cmp(r.data(), n, size_) >= 0)
        mpn_sub_n(r.data(), r.data(), n, size_);
}

void MontgomeryResidues::Add(Residue& r, const Residue& a, const Residue& b) const {
    const mp_limb_t* n = mpz_limbs_read(n_.get_mpz_t());
    const mp_limb_t carry = mpn_add_n(r.data(), a.data(), b.data(), size_);
    if (carry != 0 || mpn_cmp(r.data(), n, size_) >= 0)
        mpn_sub_n(r.data(), r.data(), n, size_);
}

void MontgomeryResidues::Sub(Residue& r, const Residue& a, const Residue& b) const {
    if (mpn_sub_n(r.data(), a.data(), b.data(), size_) != 0)
        mpn_add_n(r.data(), r.data(), mpz_limbs_read(n_.get_mpz_t()), size_);
}

bool MontgomeryResidues::Invert(Residue& r, const Residue& a) {
    // 1 / (a R) is a^-1 R^-1; times R^3, reduced once, it is a^-1 R.
    mpz_t view;
    mpz_class inverse;
    if (mpz_invert(inverse.get_mpz_t(), mpz_roinit_n(view, a.data(), size_), n_.get_mpz_t()) == 0)
        return false;
    Mul(r, Limbs(inverse, size_), cube_);
    return true;
}

bool MontgomeryResidues::Equal(const Residue& a, const Residue& b) const {
    return mpn_cmp(a.data(), b.data(), size_) == 0;
}

} // namespace zintrova::prover
