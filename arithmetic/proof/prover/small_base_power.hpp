#pragma once
// Powers of a base of one word modulo a long odd number. GMP's mpz_powm treats every base as
// long: its window costs a product of two full residues every five or six bits on top of a
// squaring each bit. With a base of one word, a window of its powers is one word too, and a
// residue times a word costs one pass over the limbs, not a product.

#include <gmp.h>
#include <gmpxx.h>

namespace zintrova::prover {

/// b^e mod n, for odd n > 1, e >= 0 and any word b.
mpz_class SmallBasePower(mp_limb_t b, const mpz_class& e, const mpz_class& n);

/// 2^(n - 1) = 1 mod n, for odd n > 1: the base-2 Fermat test.
bool PassesFermatBase2(const mpz_class& n);

} // namespace zintrova::prover
