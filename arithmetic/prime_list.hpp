#pragma once
#include "arithmetic/prime_list_file.hpp"
#include "arithmetic/progress.hpp"

#include <filesystem>
#include <stop_token>
#include <string>

namespace zintrova {

struct ListResult {
    enum class Status { Written, Stopped, NoRoom, Failed };
    Status status;
    /// For the user: the system's own reason for Failed; the space needed and the space free
    /// for NoRoom; empty otherwise.
    std::string reason;
    /// Absolute path of the list file.
    std::filesystem::path path;
};

/// Writes every prime p with 2 <= p < bound to folder/"primes.txt". The file is replaced only
/// once the new list is complete and on disk; when the list would not fit in the folder's free
/// space, when stop is requested, or when anything fails, an earlier list stays as it was and
/// no temporary file is left. bound may be fractional, huge or infinite.
/// progress is called on the calling thread, at most about every 50 ms. A stop request ends the
/// writing at once, apart from a flush to disk already under way (some tens of milliseconds).
ListResult WritePrimeList(const std::filesystem::path& folder, double bound,
                          std::stop_token stop = {}, const ProgressFn& progress = {});

/// Writes the lines of the primes p with 2 <= p < bound to file, without committing it.
/// Returns Written, Stopped or Failed (the reason is then file.error()). A list whose numbers
/// would not fit in 64 bits fails with PrimeListFile::kTooLarge; no file system could hold it.
ListResult::Status WritePrimesBelow(double bound, PrimeListFile& file, std::stop_token stop = {},
                                    const ProgressFn& progress = {});

/// An upper bound, in bytes, for the size of the list below bound; infinite for an infinite bound.
double ListSizeUpperBound(double bound);

} // namespace zintrova
