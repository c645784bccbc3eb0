/*
 * Gives MPFR's values C++ lifetimes, with limbs initialised on construction and cleared on
 * destruction unless a move took them, and does complex arithmetic in the caller's two scratch
 * values.
 */
#include "arithmetic/proof/prover/mpfr_values.hpp"

namespace zintrova::prover {

Real::Real(mpfr_prec_t bits) {
    mpfr_init2(v_, bits);
    mpfr_set_ui(v_, 0, MPFR_RNDN);
}

// The limbs go with the value; the one moved from keeps nothing to clear.
Real::Real(Real&& other) noexcept : owned_(other.owned_) {
    v_[0] = other.v_[0];
    other.owned_ = false;
}

Real::~Real() {
    if (owned_)
        mpfr_clear(v_);
}

void Complex::Set(const Complex& z) {
    mpfr_set(re, z.re, MPFR_RNDN);
    mpfr_set(im, z.im, MPFR_RNDN);
}

// Both parts stay in t1 and t2 until the last read of x and y, as either may be this; so the
// scratch must not be a part of x or y.
void Complex::Mul(const Complex& x, const Complex& y, Real& t1, Real& t2) {
    mpfr_mul(t1, x.re, y.re, MPFR_RNDN);
    mpfr_mul(t2, x.im, y.im, MPFR_RNDN);
    mpfr_sub(t1, t1, t2, MPFR_RNDN);
    mpfr_mul(t2, x.re, y.im, MPFR_RNDN);
    mpfr_fma(t2, x.im, y.re, t2, MPFR_RNDN);
    mpfr_set(re, t1, MPFR_RNDN);
    mpfr_set(im, t2, MPFR_RNDN);
}

void Complex::Invert(Real& t1, Real& t2) {
    mpfr_sqr(t1, re, MPFR_RNDN);
    mpfr_sqr(t2, im, MPFR_RNDN);
    mpfr_add(t1, t1, t2, MPFR_RNDN);
    mpfr_div(re, re, t1, MPFR_RNDN);
    mpfr_div(im, im, t1, MPFR_RNDN);
    mpfr_neg(im, im, MPFR_RNDN);
}

} // namespace zintrova::prover
