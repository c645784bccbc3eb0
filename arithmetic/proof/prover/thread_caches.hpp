#pragma once
// FLINT and MPFR keep caches for each thread, which a thread that used them frees as it ends;
// MPFR's shared ones are the whole process's, freed at its end. For the prover's own .cpp
// files alone, like flint_integer.hpp.

#include "arithmetic/proof/prover/work_sharing.hpp"

#include <flint/flint.h>
#include <mpfr.h>

namespace zintrova::prover {

inline void ReleaseThreadCaches() {
    flint_cleanup();
    mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE);
}

/// For the threads of work that calls FLINT or MPFR.
inline constexpr ThreadHooks kFreesCaches{.start = nullptr, .end = ReleaseThreadCaches};

} // namespace zintrova::prover
