#pragma once
// Cube roots for Cardano's formula mod a probable prime n: of residues mod n, and of the
// elements of norm 1 of F_n(t), t^2 = -3, where n = 2 mod 3 puts the formula's radicand. Where n
// is not prime these may fail, never loop.

#include <gmpxx.h>

namespace zintrova::prover {

/// x + y t, t^2 = -3, of norm x^2 + 3 y^2 = 1 mod n.
struct TorusElement {
    mpz_class x;
    mpz_class y;
};

/// A cube root of a mod n, a nonzero cube; false where none was found.
bool CubeRootMod(mpz_class& root, const mpz_class& a, const mpz_class& n);

/// A cube root of b, a cube of norm 1 in F_n(t), of norm 1 too; false where none was found.
bool TorusCubeRoot(TorusElement& root, const TorusElement& b, const mpz_class& n);

} // namespace zintrova::prover
