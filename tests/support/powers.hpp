#pragma once

#include <gmpxx.h>

namespace zintrova::test {

inline mpz_class PowerOfTwoPlus(unsigned long exponent, const mpz_class& offset) {
    mpz_class n;
    mpz_ui_pow_ui(n.get_mpz_t(), 2, exponent);
    return n + offset;
}

inline mpz_class PowerOfTenPlus(unsigned long exponent, const mpz_class& offset) {
    mpz_class n;
    mpz_ui_pow_ui(n.get_mpz_t(), 10, exponent);
    return n + offset;
}

} // namespace zintrova::test
