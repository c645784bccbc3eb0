#pragma once

#include <cstdint>

namespace zintrova {

/// Exact for every n: small-prime division, then Baillie-PSW (a strong test to base 2 and an
/// extra strong Lucas test), which is known to have no pseudoprime below 2^64. On machine words
/// in Montgomery form, without GMP.
bool IsPrime64(std::uint64_t n);

} // namespace zintrova
