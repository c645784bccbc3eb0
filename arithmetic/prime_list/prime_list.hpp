#pragma once
#include "arithmetic/prime_list/prime_list_file.hpp"
#include "arithmetic/progress.hpp"

#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>

namespace zintrova {

struct ListResult {
    enum class Status { Written, Stopped, NoRoom, Failed };
    Status status;
    /// For the user: why it Failed, in the system's own words or in this program's where the
    /// system's say too little (a read-only list, a list held open, a link that leads nowhere);
    /// the space needed and the space free for NoRoom; empty otherwise.
    std::string reason;
    /// Absolute path of the list file, where the list is (also when its folder was moved just
    /// after the list was written).
    std::filesystem::path path;
    /// Not Written, and an earlier list lies at path untouched.
    bool earlierKept = false;
    /// Failed, but only after the new list had taken the place of the file at path: it is
    /// complete there, it just may not outlive a system crash.
    bool replaced = false;
};

/// The status's own name, "Written", "Stopped", "NoRoom" or "Failed".
std::string_view ToString(ListResult::Status status);

/// Writes every prime p with 2 <= p < bound to folder/"primes.txt". The file is replaced only
/// once the new list is complete and on disk; when the list would not fit in the folder's free
/// space, when stop is requested, or when anything fails, an earlier list stays as it was and
/// no temporary file of this run is left. A bound that is not finite or is below 3 fails before
/// anything is written, an infinite one as too large. A folder moved or deleted while the list
/// is written fails within about a second. Where "primes.txt" is a symbolic link the list is
/// written where the link leads, and the link stays; an earlier list that is read-only is kept,
/// and the result says why.
/// progress is called on the calling thread, at most about every 50 ms. A stop request is
/// answered within some milliseconds; the file written so far is released on a thread of its
/// own afterwards (see WaitForListReleases).
ListResult WritePrimeList(const std::filesystem::path& folder, double bound,
                          std::stop_token stop = {}, const ProgressFn& progress = {});

/// An upper bound, in bytes, for the size of the list below bound; infinite for an infinite bound.
double ListSizeUpperBound(double bound);

} // namespace zintrova
