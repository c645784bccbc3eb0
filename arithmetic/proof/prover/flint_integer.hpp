#pragma once
// FLINT's headers are included by the prover's own files alone: FLINT's word types are macros,
// and on Windows they differ from the program's.

#include <flint/fmpz.h>

namespace zintrova::prover {

// An fmpz_t that clears itself.
struct Integer {
    fmpz_t v;
    Integer() { fmpz_init(v); }
    Integer(const Integer&) = delete;
    Integer& operator=(const Integer&) = delete;
    ~Integer() { fmpz_clear(v); }
};

} // namespace zintrova::prover
