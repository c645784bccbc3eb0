#pragma once
// FLINT's integers mod n and polynomials over them, that clear themselves. Like flint_integer.hpp,
// for the prover's own .cpp files alone.

#include "arithmetic/proof/prover/flint_integer.hpp"

#include <flint/fmpz_mod.h>
#include <flint/fmpz_mod_poly.h>

namespace zintrova::prover {

// The integers mod n, as FLINT's polynomials mod n need them.
struct ModContext {
    fmpz_mod_ctx_t v;
    explicit ModContext(const fmpz_t n) { fmpz_mod_ctx_init(v, n); }
    ModContext(const ModContext&) = delete;
    ModContext& operator=(const ModContext&) = delete;
    ~ModContext() { fmpz_mod_ctx_clear(v); }
};

// An fmpz_mod_poly_t of a context that outlives it.
struct ModPolynomial {
    fmpz_mod_poly_t v;
    const ModContext& ctx;
    explicit ModPolynomial(const ModContext& context) : ctx(context) {
        fmpz_mod_poly_init(v, ctx.v);
    }
    ModPolynomial(const ModPolynomial&) = delete;
    ModPolynomial& operator=(const ModPolynomial&) = delete;
    ~ModPolynomial() { fmpz_mod_poly_clear(v, ctx.v); }
};

} // namespace zintrova::prover
