#pragma once

namespace zintrova::test {

// A prime whose way down goes back, with the table cut to its first kBacktrackingTable
// discriminants. It is 3 mod 8 and no square mod any odd prime below 100 (gp's nonresidues, the
// seventh prime of 80 digits), so with those 20 only its first level finds its q past them; the
// level below, with the same 20, finds nothing in its passes of bounded degree.
inline constexpr const char* kBacktrackingPrime =
    "10000000000000000000000000000000000000000788630812157497522244988957886343178427";
inline constexpr int kBacktrackingTable = 20;

} // namespace zintrova::test
