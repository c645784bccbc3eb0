#include "arithmetic/prime_list.hpp"

#include "arithmetic/list_writer.hpp"
#include "arithmetic/prime_sieve.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace zintrova {

namespace {

constexpr std::chrono::milliseconds kProgressInterval{50};

// 2^64 as a double; every double below it converts to a 64-bit counter.
constexpr double kTwoTo64 = 18446744073709551616.0;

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

// The system's own words. A system error number (on Windows a GetLastError() value) gets the
// list file's text for it, which is UTF-8 where the library's might not be.
std::string ErrorText(const std::error_code& error) {
    return error.category() == std::system_category() ? PrimeListFile::ErrorText(error.value())
                                                      : error.message();
}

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
    if (!(bound < kTwoTo64) ||
        static_cast<std::uint64_t>(std::ceil(bound)) - 1 > PrimeSieve::kLargestLast) {
        file.Fail(PrimeListFile::kTooLarge);
        return Status::Failed;
    }
    const std::uint64_t last = static_cast<std::uint64_t>(std::ceil(bound)) - 1;
    if (stop.stop_requested())
        return Status::Stopped;

    if (progress)
        progress(0);
    ListWriter writer(file, last);
    for (;;) {
        const ListWriter::State state = writer.Wait(kProgressInterval, stop);
        if (state == ListWriter::State::Done)
            return Status::Written;
        if (state == ListWriter::State::Failed)
            return Status::Failed;
        if (stop.stop_requested())
            return Status::Stopped;
        if (progress)
            progress(writer.Progress());
    }
}

ListResult WritePrimeList(const std::filesystem::path& folder, double bound, std::stop_token stop,
                          const ProgressFn& progress) {
    using Status = ListResult::Status;
    std::error_code ignored;
    ListResult result{
        Status::Failed, {}, std::filesystem::absolute(folder, ignored) / PrimeListFile::kName};

    // Refused before anything in the folder is touched.
    std::error_code error;
    const std::filesystem::space_info disk = std::filesystem::space(folder, error);
    if (error) {
        result.reason = ErrorText(error);
        return result;
    }
    const double available = static_cast<double>(disk.available);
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
        result.reason = PrimeListFile::ErrorText(file.error());
    return result;
}

} // namespace zintrova
