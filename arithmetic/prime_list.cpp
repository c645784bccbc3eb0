#include "arithmetic/prime_list.hpp"

#include <bit>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sys/statvfs.h>
#include <system_error>

#include "arithmetic/block_writer.hpp"
#include "arithmetic/prime_lines.hpp"
#include "arithmetic/prime_sieve.hpp"

namespace zintrova {

namespace {

// Blocks large enough for cheap writes, few enough to keep the peak memory small.
constexpr std::size_t kBlockSize = 1u << 20;
constexpr std::size_t kBlockCount = 4;
// A word of the sieve yields at most 64 lines.
constexpr std::size_t kWordRoom = 64 * LineFormatter::kMaxLine + LineFormatter::kSlack;
constexpr std::chrono::milliseconds kProgressInterval{50};

// 2^64 as a double; every double below it converts to a 64-bit counter.
constexpr double kTwoTo64 = 18446744073709551616.0;

class ProgressReporter {
  public:
    ProgressReporter(const ProgressFn& progress, std::uint64_t last)
        : progress_(progress), last_(static_cast<double>(last)) {}

    void Report(std::uint64_t doneUpTo) {
        if (!progress_)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (reported_ && now - lastReport_ < kProgressInterval)
            return;
        reported_ = true;
        lastReport_ = now;
        progress_(std::min(1.0, static_cast<double>(doneUpTo) / last_));
    }

  private:
    const ProgressFn& progress_;
    double last_;
    bool reported_ = false;
    std::chrono::steady_clock::time_point lastReport_;
};

unsigned DecimalDigits(double x) {
    if (x < kTwoTo64) {
        auto n = static_cast<std::uint64_t>(x);
        unsigned digits = 1;
        while (n >= 10) {
            n /= 10;
            ++digits;
        }
        return digits;
    }
    return static_cast<unsigned>(std::floor(std::log10(x))) + 1;
}

std::string SizeText(double bytes) {
    static constexpr const char* kUnits[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
    char text[64];
    if (bytes < 1000) {
        std::snprintf(text, sizeof text, "%.0f bytes", bytes);
        return text;
    }
    double value = bytes;
    std::size_t unit = 0;
    for (value /= 1000; value >= 1000 && unit + 1 < std::size(kUnits); value /= 1000)
        ++unit;
    if (value >= 1000)
        std::snprintf(text, sizeof text, "%.3g bytes", bytes);
    else
        std::snprintf(text, sizeof text, "%.3g %s", value, kUnits[unit]);
    return text;
}

std::string NoRoomText(double needed, double available) {
    const std::string need = std::isinf(needed) ? "unlimited space" : "up to " + SizeText(needed);
    return "The list needs " + need + ", but only " + SizeText(available) +
           " is free in that folder.";
}

std::string ErrorText(int error) { return std::generic_category().message(error); }

} // namespace

double ListSizeUpperBound(double bound) {
    if (!(bound > 2))
        return 0;
    if (std::isinf(bound))
        return bound;
    const double last = std::ceil(bound) - 1;
    // Rosser and Schoenfeld: pi(x) < 1.25506 x / ln x; below 17 at most the six primes to 13.
    const double lines = last < 17 ? 6 : 1.25506 * last / std::log(last);
    return std::ceil(lines) * (DecimalDigits(last) + 4);
}

ListResult::Status WritePrimesBelow(double bound, PrimeListFile& file, std::stop_token stop,
                                    const ProgressFn& progress) {
    using Status = ListResult::Status;
    if (!file.ok())
        return Status::Failed;
    if (!(bound > 2))
        return Status::Written;
    if (!(bound < kTwoTo64) || static_cast<std::uint64_t>(std::ceil(bound)) - 1 >
                                   PrimeSieve::kLargestLast) {
        file.Fail(EFBIG);
        return Status::Failed;
    }
    const std::uint64_t last = static_cast<std::uint64_t>(std::ceil(bound)) - 1;

    ProgressReporter reporter(progress, last);
    reporter.Report(0);
    BlockWriter writer(file, kBlockSize, kBlockCount);
    BlockWriter::Block* block = writer.Take(stop);
    if (block == nullptr)
        return stop.stop_requested() ? Status::Stopped : Status::Failed;
    char* out = block->data.get();
    char* roomEnd = out + kBlockSize - kWordRoom;

    LineFormatter format;
    for (std::uint64_t small : {2, 3, 5})
        if (small <= last)
            out = format.Append(out, small);

    PrimeSieve sieve(last);
    bool reachedLast = false;
    while (!reachedLast && sieve.Next()) {
        const std::size_t words = sieve.Words();
        for (std::size_t w = 0; w < words && !reachedLast; ++w) {
            std::uint64_t bits = sieve.Word(w);
            if (bits == 0)
                continue;
            if (out > roomEnd) {
                block->size = static_cast<std::size_t>(out - block->data.get());
                writer.Hand(block);
                block = writer.Take(stop);
                if (block == nullptr)
                    return stop.stop_requested() ? Status::Stopped : Status::Failed;
                out = block->data.get();
                roomEnd = out + kBlockSize - kWordRoom;
            }
            const std::uint64_t base = sieve.WordBase(w);
            do {
                const std::uint64_t n = base + PrimeSieve::Offset(std::countr_zero(bits));
                if (n > last) {
                    reachedLast = true;
                    break;
                }
                out = format.Append(out, n);
                bits &= bits - 1;
            } while (bits != 0);
        }
        if (stop.stop_requested())
            return Status::Stopped;
        reporter.Report(sieve.SievedUpTo());
    }
    block->size = static_cast<std::size_t>(out - block->data.get());
    writer.Hand(block);
    return writer.Finish() ? Status::Written : Status::Failed;
}

ListResult WritePrimeList(const std::filesystem::path& folder, double bound,
                          std::stop_token stop, const ProgressFn& progress) {
    using Status = ListResult::Status;
    std::error_code ignored;
    ListResult result{Status::Failed, {}, std::filesystem::absolute(folder, ignored) /
                                              PrimeListFile::kName};

    // Refused before anything in the folder is touched.
    struct statvfs disk {};
    if (::statvfs(folder.c_str(), &disk) != 0) {
        result.reason = ErrorText(errno);
        return result;
    }
    const double available = static_cast<double>(disk.f_bavail) * static_cast<double>(disk.f_frsize);
    const double needed = ListSizeUpperBound(bound);
    if (needed > available) {
        result.status = Status::NoRoom;
        result.reason = NoRoomText(needed, available);
        return result;
    }

    PrimeListFile file(folder);
    result.path = file.path();
    result.status = WritePrimesBelow(bound, file, stop, progress);
    if (result.status == Status::Written && !file.Commit())
        result.status = Status::Failed;
    if (result.status == Status::Failed)
        result.reason = ErrorText(file.error());
    return result;
}

} // namespace zintrova
