#pragma once
// MPFR's real numbers, and complex numbers made of them, that clear themselves: the class
// polynomials' values. MPFR's types stay in the files that compute with them; the headers that
// other files include pass integers.

#include <mpfr.h>

namespace zintrova::prover {

/// An mpfr_t of a fixed precision, 0 until set. It passes for an mpfr_t in MPFR's calls.
class Real {
  public:
    explicit Real(mpfr_prec_t bits);
    Real(Real&& other) noexcept;
    Real(const Real&) = delete;
    Real& operator=(const Real&) = delete;
    Real& operator=(Real&&) = delete;
    ~Real();
    operator mpfr_ptr() { return v_; }
    operator mpfr_srcptr() const { return v_; }

  private:
    mpfr_t v_;
    bool owned_ = true; // false once moved from
};

/// re + i im, both at one precision.
class Complex {
  public:
    explicit Complex(mpfr_prec_t bits) : re(bits), im(bits) {}
    void Set(const Complex& z);
    /// this = x y; x and y may be this. t1 and t2 are scratch of the same precision.
    void Mul(const Complex& x, const Complex& y, Real& t1, Real& t2);
    /// this = 1 / this
    void Invert(Real& t1, Real& t2);

    Real re;
    Real im;
};

} // namespace zintrova::prover
